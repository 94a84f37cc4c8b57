// tributello-batch: the window's ICI computation for a whole CSV list of buildings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch.h"
#include "host.h"
#include "regional.h"

using namespace tributello;

namespace {

int Main(const std::vector<std::string> &arguments) {
    batch::UseBinaryStandardStreams();
    bool help = false;
    const auto options = batch::ParseArguments(arguments, platform::DecimalSeparator(),
                                               batch::Today(), help, stderr);
    if (!options) {
        return batch::kFailed;
    }
    if (help) {
        std::fputs(batch::kUsage, stdout);
        return batch::kAllAccepted;
    }
    if (options->file == "-") {
        return batch::Run(*options, stdin, "(standard input)", stdout, stderr);
    }
    std::FILE *input = batch::OpenForReading(options->file);
    if (input == nullptr) {
        std::fprintf(stderr, "tributello-batch: %s: %s\n", options->file.c_str(),
                     std::strerror(errno));
        return batch::kFailed;
    }
    const int status = batch::Run(*options, input, options->file, stdout, stderr);
    std::fclose(input);
    return status;
}

}  // namespace

#ifdef _WIN32
// Started through wmain (linked with -municode), so that the command line arrives as UTF-16 and
// file names outside the code page survive.
int wmain(int argc, wchar_t **argv) {
    return Main(batch::Utf8Arguments(argc, argv));
}
#else
int main(int argc, char **argv) {
    return Main({argv + 1, argv + argc});
}
#endif
