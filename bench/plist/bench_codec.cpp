// Times every reader and writer of the codec on the files generate.py makes.
//   bench_plist_codec DIR [REPEATS]
// Prints one line per operation: MB/s over the serialised size (the input
// for a reader, the output for a writer), best of REPEATS runs (default 5),
// and the conversions that need no value tree (MB/s of the input).
#include "plist/Codec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

using namespace corvane::plist;

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Best wall time of `repeats` runs, in seconds.
double best(int repeats, const std::function<void()> &run) {
    double fastest = 1e300;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

void report(const char *name, std::size_t bytes, double seconds) {
    std::printf("%-16s %8.1f MB  %8.1f ms  %8.0f MB/s\n", name, bytes / 1e6, seconds * 1e3, bytes / 1e6 / seconds);
}

// Reads `file` with `reader`, then writes the value back with `writer`.
template <typename Reader, typename Writer>
void measure(const std::string &label, const std::string &file, int repeats, Reader reader, Writer writer) {
    const std::string bytes = slurp(file);
    if (bytes.empty()) {
        std::printf("%-16s (missing %s)\n", label.c_str(), file.c_str());
        return;
    }
    Result<Value> value = reader(bytes);
    if (!value.ok()) {
        std::printf("%-16s read failed: %s\n", label.c_str(), value.error().describe().c_str());
        return;
    }
    report(("read " + label).c_str(), bytes.size(), best(repeats, [&] {
               if (!reader(bytes).ok()) std::abort();
           }));
    std::size_t written = 0;
    const double seconds = best(repeats, [&] {
        Result<std::string> out = writer(value.value());
        if (!out.ok()) {
            std::printf("write %s failed: %s\n", label.c_str(), out.error().describe().c_str());
            std::exit(1);
        }
        written = out.value().size();
    });
    report(("write " + label).c_str(), written, seconds);
}

// A conversion without a value tree (binary to text, JSON to anything),
// into a sink that only counts.
void measureWithoutTree(const std::string &label, const std::string &file, int repeats, Format format) {
    const std::string bytes = slurp(file);
    const ChunkSink count = [](std::string_view) { return true; };
    report(label.c_str(), bytes.size(), best(repeats, [&] {
               if (convert(bytes, format, JsonOptions{false, true}, count)) std::abort();
           }));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [REPEATS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::printf("%-16s %11s  %11s  %12s\n", "operation", "size", "time", "speed");
    measure("xml", dir + "/full.xml", repeats, [](std::string_view b) { return readXml(b); },
            [](const Value &v) { return writeXml(v); });
    measure("binary", dir + "/full.bplist", repeats, readBinary, writeBinary);
    measure("json", dir + "/plain.json", repeats, [](std::string_view b) { return readJson(b); },
            [](const Value &v) { return writeJson(v); });
    measureWithoutTree("binary->xml", dir + "/full.bplist", repeats, Format::Xml);
    measureWithoutTree("binary->json", dir + "/full.bplist", repeats, Format::Json);
    measureWithoutTree("json->xml", dir + "/plain.json", repeats, Format::Xml);
    measureWithoutTree("json->binary", dir + "/plain.json", repeats, Format::Binary);
    measureWithoutTree("xml->binary", dir + "/full.xml", repeats, Format::Binary);
    return 0;
}
