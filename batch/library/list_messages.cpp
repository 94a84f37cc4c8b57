// SPDX-License-Identifier: EUPL-1.2
#include "list_messages.h"

namespace tributello::batch {

// Formats a list message as one line of text, the returning form delegating to the appending one
// so that both give the same bytes.
std::string MessageLine(std::string_view name, const ListMessage &message,
                        std::string_view advice) {
    std::string line;
    AppendMessageLine(line, name, message, advice);
    return line;
}

// Never clears `line`, so BlockWriter::WriteResult can gather a block's messages in one string and
// write them at once.
void AppendMessageLine(std::string &line, std::string_view name, const ListMessage &message,
                       std::string_view advice) {
    line += "tributello-batch: ";
    line += name;
    line += ':';
    line += std::to_string(message.line);
    if (message.column > 0) {
        line += ':';
        line += std::to_string(message.column);
    }
    line += ": ";
    line += message.text;
    // Testing `advice` too keeps an empty one from leaving a dangling ": " at the end.
    if (message.separatorUnknown && !advice.empty()) {
        line += ": ";
        line += advice;
    }
    line += '\n';
}

}  // namespace tributello::batch
