// SPDX-License-Identifier: EUPL-1.2
#include "locale_separator.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

namespace tributello::platform {

namespace {

struct LanguageCode {
    char code[4];
    int language;
};
struct ScriptCode {
    char code[5];
    int script;
};
struct TerritoryCode {
    char code[4];
    int territory;
};
struct LanguageSeparator {
    int language;
    bool comma;
};
struct Exception {
    int language, script, territory;
    bool comma;
};

#include "locale_separators.inc"

bool IsTagSeparator(char c) {
    return c == '_' || c == '-' || c == '.' || c == '@';
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return lower;
}

template <typename Table>
auto FindCode(const Table &table, std::string_view code) -> std::optional<int> {
    for (const auto &entry : table) {
        if (code == entry.code) {
            if constexpr (requires { entry.language; }) {
                return entry.language;
            } else if constexpr (requires { entry.script; }) {
                return entry.script;
            } else {
                return entry.territory;
            }
        }
    }
    return std::nullopt;
}

// The next tag of `name`, which then starts after the separator that ends the tag, if any.
std::string_view NextTag(std::string_view &name, bool &separated) {
    const auto end = std::find_if(name.begin(), name.end(), IsTagSeparator);
    const std::string_view tag(name.data(), std::size_t(end - name.begin()));
    separated = end != name.end();
    name.remove_prefix(tag.size() + (separated ? 1 : 0));
    return tag;
}

std::optional<bool> ExceptionFor(int language, int script, int territory) {
    const Exception key{language, script, territory, false};
    const auto less = [](const Exception &a, const Exception &b) {
        return std::tie(a.language, a.script, a.territory) <
               std::tie(b.language, b.script, b.territory);
    };
    const auto found = std::lower_bound(std::begin(kExceptions), std::end(kExceptions), key, less);
    if (found == std::end(kExceptions) || less(key, *found)) {
        return std::nullopt;
    }
    return found->comma;
}

}  // namespace

char SeparatorOfLocaleName(std::string_view name) {
    // language[_Script][_TERRITORY], each tag ended by "_", "-", "." or "@"; what follows (the
    // codeset, a modifier) does not change the locale. An empty tag ends the name.
    bool separated = false;
    const auto language = FindCode(kLanguageCodes, Lower(NextTag(name, separated)));
    if (!language) {
        return '.';
    }
    int script = 0, territory = 0;
    if (separated) {
        std::string_view tag = NextTag(name, separated);
        if (const auto known = FindCode(kScriptCodes, tag); known && !tag.empty()) {
            script = *known;
            tag = separated ? NextTag(name, separated) : std::string_view();
        }
        std::string upper(tag);
        for (char &c : upper) {
            if (c >= 'a' && c <= 'z') {
                c = char(c - 'a' + 'A');
            }
        }
        if (!tag.empty()) {
            territory = FindCode(kTerritoryCodes, upper).value_or(0);
        }
    }
    const auto own =
        std::find_if(std::begin(kLanguages), std::end(kLanguages),
                     [&](const LanguageSeparator &l) { return l.language == *language; });
    const bool base = own != std::end(kLanguages) && own->comma;
    const bool byTerritory = ExceptionFor(*language, 0, territory).value_or(base);
    bool comma = byTerritory;
    if (script != 0) {
        const auto byScript = ExceptionFor(*language, script, 0);
        comma =
            ExceptionFor(*language, script, territory).value_or(byScript ? *byScript : byTerritory);
    }
    return comma ? ',' : '.';
}

}  // namespace tributello::platform
