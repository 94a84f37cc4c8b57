// SPDX-License-Identifier: EUPL-1.2
// The batch tool's messages about a list, as data (line, column, text) and as the line editors
// jump to: "tributello-batch: FILE:LINE[:COLUMN]: text".
#pragma once

#include <string>
#include <string_view>

namespace tributello::batch {

// A message about the list, at a line and, where it lies at a character, a column.
struct ListMessage {
    long line = 0;
    long column = 0;     // in characters from 1; 0 when the message is about the whole line
    std::string text;    // UTF-8
    bool fatal = false;  // the list cannot be read on after it
    // The list's numbers do not tell its decimal separator, and none was given: the header's
    // message, or a row's whose number reads both ways. The text says so; how to give one is
    // each front end's to say (the tool's line adds kGiveTheSeparator).
    bool separatorUnknown = false;
    // A number of the list tells another decimal separator than the one given: named once.
    bool disagreeing = false;
};

// How the tool asks, on its command line, for the decimal separator that the list's numbers do
// not tell.
inline constexpr const char *kGiveTheSeparator = "indicarlo con --decimal , o --decimal .";

// "tributello-batch: NAME:LINE:COLUMN: TEXT\n", without ":COLUMN" for column 0, and where the
// message asks for the decimal separator, ": " and `advice` after TEXT: appended to `out`, or
// on its own. An empty `advice` leaves the asking to the caller.
void AppendMessageLine(std::string &out, std::string_view name, const ListMessage &message,
                       std::string_view advice = kGiveTheSeparator);
std::string MessageLine(std::string_view name, const ListMessage &message,
                        std::string_view advice = kGiveTheSeparator);

// Where the messages of a run go besides standard error (the web page takes them as data), in
// input order.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Message(const ListMessage &message) = 0;
};

// The reasons that more than one stage gives: a record over kMaxRecordBytes, and a quote that
// the input's end, or kMaxRecordBytes, leaves open.
inline constexpr const char *kRecordTooLong = "la riga supera 1 MiB";
inline constexpr const char *kQuoteNeverClosed = "virgolette aperte qui e mai chiuse";
inline constexpr const char *kQuoteNotClosedInTime =
    "virgolette aperte qui e non chiuse entro 1 MiB";

}  // namespace tributello::batch
