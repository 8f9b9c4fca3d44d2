// corvane-plutil: the property-list tool that every conversion run launches
// (a few dozen files to a launch), and a plutil-compatible command line for
// people. Kept free of Qt and of iostreams so that a start costs little more
// than exec.
#include "CommandLine.h"
#include "Commands.h"

#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    using namespace corvane::plutil;
    auto parsed = parseCommandLine(argc, argv);
    if (auto *error = std::get_if<CommandLineError>(&parsed)) {
        const std::string text = "corvane-plutil: " + error->message + "\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
        return error->exitStatus;
    }
    return runCommands(std::get<CommandLine>(parsed));
}
