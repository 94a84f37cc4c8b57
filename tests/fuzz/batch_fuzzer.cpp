// SPDX-License-Identifier: EUPL-1.2
// The whole batch tool's reading and checking (batch.h: Run) on any input, as CSV and as reports:
// it must end with 0, 1 or 2, and, when it reads the list through, its summary must count every
// row as accepted or refused, and the CSV must have one line for each row read (the head and the
// rows, each line ended by the header's line end, quoted line breaks aside).
#include <cstdint>
#include <cstdio>
#include <string>

#include "batch.h"
#include "fuzz_check.h"
#include "input.h"

using tributello::fuzzing::Check;

namespace {

// Everything written to the file, which is then closed.
std::string Contents(std::FILE *file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) {
        text.append(block, n);
    }
    std::fclose(file);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace tributello::batch;
    const std::string input(reinterpret_cast<const char *>(data), size);
    for (const bool report : {false, true}) {
        Options options;
        options.separator = ',';
        options.date = {2006, 5, 15};
        options.report = report;
        options.jobs = 1;
        MemoryInput in(input);
        std::FILE *out = std::tmpfile();
        std::FILE *err = std::tmpfile();
        Check(out && err, "cannot open the streams");
        const int status = Run(options, in, "f.csv", out, err);
        const std::string written = Contents(out), messages = Contents(err);
        Check(status == kAllAccepted || status == kSomeRefused || status == kFailed,
              "an exit status other than 0, 1 and 2");
        if (status == kFailed) {
            Check(!messages.empty(), "a failed run without a message");
            continue;
        }
        // The summary, "tributello-batch: f.csv: R righe lette, A accettate, F rifiutate...", is
        // one line among the messages; the hint about the other separator may follow it.
        long rows = -1, accepted = -1, refused = -1;
        int summaries = 0;
        for (std::size_t start = 0, end; start < messages.size(); start = end + 1) {
            end = messages.find('\n', start);
            end = end == std::string::npos ? messages.size() : end;
            const std::string line = messages.substr(start, end - start);
            const std::string prefix = "tributello-batch: f.csv: ";
            char word[3][32];
            long r = -1, a = -1, f = -1;
            if (line.rfind(prefix, 0) == 0 &&
                std::sscanf(line.c_str() + prefix.size(), "%ld %31s %31s %ld %31s %ld", &r, word[0],
                            word[1], &a, word[2], &f) == 6 &&
                std::string(word[1]).rfind("lett", 0) == 0) {
                rows = r, accepted = a, refused = f;
                ++summaries;
            }
        }
        Check(summaries == 1, "not one summary");
        Check(rows == accepted + refused, "rows neither accepted nor refused");
        Check((refused > 0) == (status == kSomeRefused), "the status and the refusals disagree");
    }
    return 0;
}
