#include "output.h"

#include <algorithm>

#include "cp1252.h"
#include "ici.h"

namespace tributello::batch {
namespace {
// The block is written out once it holds this much.
constexpr std::size_t kFlushSize = 1 << 16;
}  // namespace

bool Output::Reserve(std::size_t most) {
    if (size_ + most <= capacity_) {
        return true;
    }
    if (size_ >= kFlushSize && !Flush()) {
        return false;
    }
    if (size_ + most > capacity_) {
        capacity_ = std::max(size_ + most, 2 * kFlushSize);
        auto grown = std::make_unique<char[]>(capacity_);
        if (size_ > 0) {  // the first block has nothing to keep, and data_ is still null
            std::memcpy(grown.get(), data_.get(), size_);
        }
        data_ = std::move(grown);
    }
    return true;
}

bool Output::Flush() {
    // Nothing gathered yet means no block at all: fwrite must not see its null pointer.
    const bool ok = (size_ == 0 || std::fwrite(data_.get(), 1, size_, file_) == size_) &&
                    std::fflush(file_) == 0;
    size_ = 0;
    return ok;
}

// An amount holds digits, "-", "E" and the separator, so only the separator can need quotes
// or UTF-8.
void Output::Amount(double amount) {
    const double rounded = RoundDecimals(amount, 2);
    if (plainAmounts_) {
        size_ += WriteAmountText(data_.get() + size_, rounded, separator_);
    } else {
        Field(Cp1252ToUtf8(AmountText(rounded, separator_)));
    }
}

std::size_t MostFieldBytes(const std::vector<std::string> &fields) {
    std::size_t most = 0;
    for (const std::string &field : fields) {
        most += 2 * field.size() + 3;
    }
    return most;
}

}  // namespace tributello::batch
