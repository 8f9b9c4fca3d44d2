#include "Hashing.h"

#include <chrono>
#include <random>

#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif
#include <unistd.h>

namespace corvane::plist::hashing {

HashKey drawKey() {
    HashKey key;
    if (getentropy(&key, sizeof key) == 0) return key;
    // No system call for it (an old kernel): the library's random device,
    // and should even that fail, something that at least differs per run.
    try {
        std::random_device device;
        key.k0 = std::uint64_t(device()) << 32 | device();
        key.k1 = std::uint64_t(device()) << 32 | device();
    } catch (...) {
        key.k0 = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        key.k1 = reinterpret_cast<std::uintptr_t>(&key) ^ static_cast<std::uint64_t>(::getpid());
    }
    return key;
}

}  // namespace corvane::plist::hashing
