// SPDX-License-Identifier: EUPL-1.2
// The CSV reader (batch/library/csv.h) on any input, through its public interface: the delimiter, then
// every record up to the end or the first CsvError. Each record read is written again as CSV
// (quoted where it holds the delimiter, a quote or a line break) after a line that gives the
// delimiter, and read again: it must come back field for field.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "csv.h"
#include "fuzz_check.h"

using tributello::batch::CsvError;
using tributello::batch::CsvReader;
using tributello::batch::CsvRecord;
using tributello::fuzzing::Check;
using tributello::fuzzing::Fail;

namespace {

std::string Written(const std::vector<std::string> &fields, char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out.push_back(delimiter);
        }
        const std::string &f = fields[i];
        // A lone empty field in quotes, so that its line is not an empty line, which is skipped.
        const bool quoted =
            f.find_first_of(std::string{delimiter, '"', '\n', '\r'}) != std::string::npos ||
            (fields.size() == 1 && f.empty());
        if (!quoted) {
            out += f;
            continue;
        }
        out.push_back('"');
        for (const char c : f) {
            if (c == '"') {
                out.push_back('"');
            }
            out.push_back(c);
        }
        out.push_back('"');
    }
    out += "\r\n";
    return out;
}

// Reads every record of `bytes`; false when the reader refuses them.
bool ReadAll(const std::string &bytes, char &delimiter, std::vector<CsvRecord> &records) {
    tributello::batch::MemoryInput input(bytes);
    bool ok = true;
    try {
        CsvReader reader(input);
        delimiter = reader.DetectDelimiter();
        CsvRecord record;
        long lastLine = 0;
        while (reader.Next(record)) {
            Check(!record.fields.empty(), "a record without fields");
            Check(record.line > lastLine, "records out of line order");
            lastLine = record.line;
            records.push_back(record);
        }
    } catch (const CsvError &e) {
        Check(e.line >= 1, "an error before the first line");
        ok = false;
    } catch (...) {
        Fail("the reader threw something other than CsvError");
    }
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    char delimiter = 0;
    std::vector<CsvRecord> records;
    ReadAll(input, delimiter, records);
    Check(delimiter == ';' || delimiter == ',' || delimiter == '\t', "an unexpected delimiter");

    for (const CsvRecord &record : records) {
        const std::string again =
            std::string("a") + delimiter + "b\n" + Written(record.fields, delimiter);
        char delimiterAgain = 0;
        std::vector<CsvRecord> back;
        Check(ReadAll(again, delimiterAgain, back), "a written record is refused");
        Check(delimiterAgain == delimiter, "the written delimiter is not found again");
        Check(back.size() == 2, "a written record does not come back as one record");
        Check(back[1].fields == record.fields, "a written record comes back changed");
    }
    return 0;
}
