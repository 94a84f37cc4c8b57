// SPDX-License-Identifier: EUPL-1.2
#include "list_messages.h"

namespace tributello::batch {

std::string MessageLine(std::string_view name, const ListMessage &message) {
    std::string line;
    AppendMessageLine(line, name, message);
    return line;
}

void AppendMessageLine(std::string &line, std::string_view name, const ListMessage &message) {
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
    line += '\n';
}

}  // namespace tributello::batch
