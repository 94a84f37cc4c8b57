// A streaming reader of CSV records (RFC 4180: fields in double quotes may hold the delimiter,
// line breaks and doubled quotes), reading its input in large blocks so that memory does not
// grow with the length of the file.
#pragma once

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tributello::batch {

// A line that is not valid CSV, or input that cannot be read.
class CsvError : public std::runtime_error {
public:
    CsvError(long line, const std::string &message) : std::runtime_error(message), line(line) {}
    long line;  // 1-based line of the input where the problem lies
};

struct CsvRecord {
    std::vector<std::string> fields;  // without their quoting; capacity is reused
    long line = 0;                    // the line on which the record begins
};

class CsvReader {
public:
    explicit CsvReader(std::FILE *input);

    // Skips a UTF-8 byte-order mark and picks the delimiter: the first ";", "," or tab on the
    // first line (";" when there is none). Call once, before the first Next.
    char DetectDelimiter();

    // Reads the next record, skipping empty lines. Returns false at the end of the input.
    // Throws CsvError for an unterminated quote, a character after a closing quote, a quote
    // inside an unquoted field, or a read error.
    bool Next(CsvRecord &record);

private:
    bool Fill();  // reads more input; false at the end
    int Peek();   // the next byte, or -1 at the end
    void Advance() { ++position_; }

    std::FILE *input_;
    std::vector<char> buffer_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    char delimiter_ = ';';
    std::array<bool, 256> stops_{};  // the bytes that end an unquoted field
    long line_ = 1;
};

}  // namespace tributello::batch
