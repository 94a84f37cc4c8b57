// tributello-batch: the window's ICI computation for a whole CSV list of buildings.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "batch.h"
#include "regional.h"

using namespace tributello;

int main(int argc, char **argv) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};

    bool help = false;
    const auto options = batch::ParseArguments({argv + 1, argv + argc},
                                               platform::DecimalSeparator(), today, help, stderr);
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
    std::FILE *input = std::fopen(options->file.c_str(), "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "tributello-batch: %s: %s\n", options->file.c_str(),
                     std::strerror(errno));
        return batch::kFailed;
    }
    const int status = batch::Run(*options, input, options->file, stdout, stderr);
    std::fclose(input);
    return status;
}
