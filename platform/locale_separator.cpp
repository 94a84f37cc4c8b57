// SPDX-License-Identifier: EUPL-1.2
#include "locale_separator.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

namespace tributello::platform {

namespace {

// A code of a name's tag and the value of Qt's enumeration it stands for.
template <std::size_t Size>
struct Code {
    char code[Size];
    int value;
};
using LanguageCode = Code<4>;
using ScriptCode = Code<5>;
using TerritoryCode = Code<4>;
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

// `text` with its ASCII letters in lower case, or in upper case.
std::string InCase(std::string_view text, bool upper) {
    std::string result(text);
    for (char &c : result) {
        if (upper ? c >= 'a' && c <= 'z' : c >= 'A' && c <= 'Z') {
            c = char(c ^ 0x20);
        }
    }
    return result;
}

template <std::size_t Size, std::size_t Count>
std::optional<int> FindCode(const Code<Size> (&table)[Count], std::string_view code) {
    for (const Code<Size> &entry : table) {
        if (code == entry.code) {
            return entry.value;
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
    const auto language = FindCode(kLanguageCodes, InCase(NextTag(name, separated), false));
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
        if (!tag.empty()) {
            territory = FindCode(kTerritoryCodes, InCase(tag, true)).value_or(0);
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
