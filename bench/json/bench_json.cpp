// Times readJson and writeJson (compact and pretty) on one file.
//   bench_json FILE [REPEATS]
// Prints "name seconds bytes" lines, best of REPEATS runs (default 5), for
// compare_python.py to turn into MB/s next to Python's figures.
#include "plist/Codec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace corvane::plist;

template <typename Run>
double best(int repeats, Run run) {
    double fastest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [REPEATS]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    auto value = readJson(bytes);
    if (!value.ok()) {
        std::fprintf(stderr, "%s\n", value.error().describe().c_str());
        return 1;
    }
    const double read = best(repeats, [&] {
        if (!readJson(bytes).ok()) std::abort();
    });
    std::printf("readJson %.6f %zu\n", read, bytes.size());
    for (const bool pretty : {false, true}) {
        std::size_t size = 0;
        const double write = best(repeats, [&] {
            auto out = writeJson(value.value(), {.pretty = pretty});
            if (!out.ok()) std::abort();
            size = out.value().size();
        });
        std::printf("%s %.6f %zu\n", pretty ? "writeJson-pretty" : "writeJson", write, size);
    }
    // JSON to binary and XML, the conversions a run makes.
    for (const Format format : {Format::Binary, Format::Xml}) {
        std::size_t size = 0;
        const double seconds = best(repeats, [&] {
            auto parsed = readJson(bytes);
            auto out = write(parsed.value(), format);
            if (!out.ok()) std::abort();
            size = out.value().size();
        });
        std::printf("json-to-%s %.6f %zu\n", std::string(formatName(format)).c_str(), seconds, size);
    }
    return 0;
}
