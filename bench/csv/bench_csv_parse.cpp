// Parses each file given on the command line with the CSV reader's default
// settings (file mode, 2 KB reads, as a conversion run does) and prints
// "<file> <MB> <cpu seconds> <MB/s> <rows>" for the best of a few runs. CPU
// time of the process, not wall time: the machine is shared, and the
// comparison with Python is made the same way.
#include "csv/CSVParser.h"

#include <ctime>
#include <cstdio>
#include <sys/stat.h>

static double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int main(int argc, char **argv) {
    int repeats = 7;
    for (int i = 1; i < argc; ++i) {
        struct stat info {};
        if (::stat(argv[i], &info) != 0) {
            std::fprintf(stderr, "%s: cannot stat\n", argv[i]);
            return 1;
        }
        const double megabytes = double(info.st_size) / 1e6;
        double best = 1e30;
        std::size_t rows = 0;
        for (int r = 0; r < repeats; ++r) {
            corvane::csv::CSVParser parser;
            if (!parser.openFile(argv[i])) {
                std::fprintf(stderr, "%s: cannot open\n", argv[i]);
                return 1;
            }
            const double start = cpuSeconds();
            const corvane::csv::CSVRows parsed = parser.parseFile();
            const double seconds = cpuSeconds() - start;
            rows = parsed.size();
            if (seconds < best) best = seconds;
        }
        std::printf("%s %.1f %.4f %.1f %zu\n", argv[i], megabytes, best, megabytes / best, rows);
    }
    return 0;
}
