// A one-shot converter for whole-process benchmarks, used when
// corvane-plutil is not built:  bench_plist_convert xml1|binary1|json IN OUT
// Reads by content (binary header, JSON's first character, else XML).
#include "plist/Codec.h"
#include "plist/LargeBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace corvane::plist;

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s xml1|binary1|json IN OUT\n", argv[0]);
        return 2;
    }
    const std::optional<Format> format = writableFormatNamed(argv[1]);
    if (!format) {
        std::fprintf(stderr, "unknown format %s\n", argv[1]);
        return 2;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(argv[2], error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.message().c_str());
        return 1;
    }
    relaunchWithHugePageHeap(argv, size);
    std::string input(size, '\0');
    {
        std::FILE *in = std::fopen(argv[2], "rb");
        const bool complete = in && std::fread(input.data(), 1, size, in) == size;
        if (in) std::fclose(in);
        if (!complete) {
            std::fprintf(stderr, "%s: could not read\n", argv[2]);
            return 1;
        }
    }
    const std::size_t start = input.find_first_not_of(" \t\r\n");
    Result<Value> value = input.rfind("bplist00", 0) == 0 ? readBinary(input)
                          : (start != std::string::npos && (input[start] == '{' || input[start] == '['))
                              ? readJson(input)
                              : readXml(input);
    if (!value.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], value.error().describe().c_str());
        return 1;
    }
    std::string().swap(input);  // the input is no longer needed: keep the peak low
    const Result<std::string> output = write(value.value(), *format);
    if (!output.ok()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], output.error().describe().c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(output.value().data(), std::streamsize(output.value().size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: could not write\n", argv[3]);
        return 1;
    }
    // Leave without freeing the tree, value by value: the system takes the
    // whole heap back at once.
    std::fflush(nullptr);
    std::_Exit(0);
}
