#include "csv.h"

#include <cerrno>
#include <cstring>

namespace tributello::batch {
namespace {
constexpr std::size_t kBlockSize = 1 << 16;
}

CsvReader::CsvReader(std::FILE *input) : input_(input), buffer_(kBlockSize) {}

bool CsvReader::Fill() {
    if (eof_) {
        return false;
    }
    if (position_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + position_, end_ - position_);
        end_ -= position_;
        position_ = 0;
    }
    if (end_ == buffer_.size()) {
        buffer_.resize(buffer_.size() * 2);  // only while looking for the first line's end
    }
    const std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, input_);
    end_ += got;
    if (got == 0) {
        if (std::ferror(input_)) {
            throw CsvError(line_, std::string("errore di lettura: ") + std::strerror(errno));
        }
        eof_ = true;
        return false;
    }
    return true;
}

int CsvReader::Peek() {
    if (position_ == end_ && !Fill()) {
        return -1;
    }
    return static_cast<unsigned char>(buffer_[position_]);
}

char CsvReader::DetectDelimiter() {
    // Make sure the whole first line is in the buffer.
    while (true) {
        const void *newline = std::memchr(buffer_.data() + position_, '\n', end_ - position_);
        if (newline != nullptr || !Fill()) {
            break;
        }
    }
    if (end_ - position_ >= 3 && std::memcmp(buffer_.data() + position_, "\xEF\xBB\xBF", 3) == 0) {
        position_ += 3;
    }
    for (std::size_t i = position_; i < end_ && buffer_[i] != '\n'; ++i) {
        const char c = buffer_[i];
        if (c == ';' || c == ',' || c == '\t') {
            delimiter_ = c;
            break;
        }
    }
    stops_.fill(false);
    for (const char c : {delimiter_, '\n', '\r', '"'}) {
        stops_[static_cast<unsigned char>(c)] = true;
    }
    return delimiter_;
}

bool CsvReader::Next(CsvRecord &record) {
    // Skip empty lines.
    while (true) {
        const int c = Peek();
        if (c == -1) {
            return false;
        }
        if (c == '\n') {
            Advance();
            ++line_;
        } else if (c == '\r') {
            Advance();
            if (Peek() == '\n') {
                Advance();
            }
            ++line_;
        } else {
            break;
        }
    }

    record.line = line_;
    std::size_t count = 0;
    auto field = [&]() -> std::string & {
        if (count == record.fields.size()) {
            record.fields.emplace_back();
        }
        std::string &f = record.fields[count];
        f.clear();
        return f;
    };

    while (true) {
        std::string &text = field();
        ++count;
        if (Peek() == '"') {
            const long quoteLine = line_;
            Advance();
            while (true) {
                // Copy up to the next quote in one go.
                if (position_ == end_ && !Fill()) {
                    throw CsvError(quoteLine, "virgolette non chiuse");
                }
                const char *start = buffer_.data() + position_;
                const auto *quote =
                    static_cast<const char *>(std::memchr(start, '"', end_ - position_));
                const std::size_t length =
                    quote ? static_cast<std::size_t>(quote - start) : end_ - position_;
                for (std::size_t k = 0; k < length; ++k) {
                    if (start[k] == '\n') {
                        ++line_;
                    }
                }
                text.append(start, length);
                position_ += length;
                if (quote == nullptr) {
                    continue;
                }
                Advance();  // the quote
                if (Peek() == '"') {
                    text.push_back('"');
                    Advance();
                    continue;
                }
                break;
            }
            const int after = Peek();
            if (after != -1 && after != delimiter_ && after != '\n' && after != '\r') {
                throw CsvError(line_, "carattere dopo le virgolette di chiusura di un campo");
            }
        } else {
            while (true) {
                if (position_ == end_ && !Fill()) {
                    break;
                }
                const char *start = buffer_.data() + position_;
                std::size_t k = 0;
                const std::size_t available = end_ - position_;
                while (k < available) {
                    if (stops_[static_cast<unsigned char>(start[k])]) {
                        break;
                    }
                    ++k;
                }
                text.append(start, k);
                position_ += k;
                if (k < available) {
                    break;
                }
            }
            if (Peek() == '"') {
                throw CsvError(line_, "virgolette dentro un campo senza virgolette");
            }
        }

        const int c = Peek();
        if (c == delimiter_) {
            Advance();
            continue;
        }
        if (c == '\r') {
            Advance();
            if (Peek() == '\n') {
                Advance();
            }
            ++line_;
        } else if (c == '\n') {
            Advance();
            ++line_;
        }
        break;  // end of the record or of the input
    }
    record.fields.resize(count);
    return true;
}

}  // namespace tributello::batch
