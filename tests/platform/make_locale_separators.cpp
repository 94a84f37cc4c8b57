// SPDX-License-Identifier: EUPL-1.2
// Writes platform/locale_separators.inc: which locales Qt writes with a decimal comma, so that
// the batch tool tells the system's separator from the locale's name as the window does through
// QLocale, without loading Qt.
//   build/tests/platform/make_locale_separators > platform/locale_separators.inc
// A locale whose decimal point is neither "," nor "." (the Arabic "٫") counts as ".", as
// model::SeparatorOf reads it.
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace {

bool Comma(QLocale::Language language, QLocale::Script script, QLocale::Territory territory) {
    return QLocale(language, script, territory).decimalPoint() == QStringLiteral(",");
}

std::string Text(const QString &text) {
    return text.toStdString();
}

}  // namespace

int main() {
    std::printf(
        "// SPDX-License-Identifier: EUPL-1.2\n"
        "// Made by tests/platform/make_locale_separators from Qt %s's locale data; "
        "do not edit.\n\n",
        qVersion());

    // Every code a locale name may give its language by (ISO 639-1 and -2, and the old ones Qt
    // still takes), lower case, with the language it stands for.
    std::printf("constexpr LanguageCode kLanguageCodes[] = {\n");
    for (const char *letters = "abcdefghijklmnopqrstuvwxyz";
         const char first : std::string(letters)) {
        for (const char second : std::string(letters)) {
            for (const char third : std::string(" ") + letters) {
                std::string code{first, second};
                if (third != ' ') {
                    code += third;
                }
                const QLocale locale(QString::fromStdString(code));
                if (locale.language() != QLocale::C) {
                    std::printf("    {\"%s\", %d},\n", code.c_str(), int(locale.language()));
                }
            }
        }
    }
    std::printf("};\n\n");

    std::printf("constexpr ScriptCode kScriptCodes[] = {\n");
    // "Zzzz" names no script in particular, and a name may give it (Qt names it "").
    std::printf("    {\"Zzzz\", 0},\n");
    for (int script = 1; script <= QLocale::LastScript; ++script) {
        std::printf("    {\"%s\", %d},\n",
                    Text(QLocale::scriptToCode(QLocale::Script(script))).c_str(), script);
    }
    std::printf("};\n\n");

    // Territories by their two letters, upper case, and by the UN M.49 numbers Qt knows.
    std::printf("constexpr TerritoryCode kTerritoryCodes[] = {\n");
    for (int territory = 1; territory <= QLocale::LastTerritory; ++territory) {
        std::printf("    {\"%s\", %d},\n",
                    Text(QLocale::territoryToCode(QLocale::Territory(territory))).c_str(),
                    territory);
    }
    std::printf("};\n\n");

    // The languages with a locale of their own, each with its default locale's separator; then
    // where a territory, a script, or both, give the other one (a script first: a territory
    // weighs only where the script leaves the language's own).
    std::printf("constexpr LanguageSeparator kLanguages[] = {\n");
    std::vector<std::string> territories, scripts, both;
    for (int value = 2; value <= QLocale::LastLanguage; ++value) {
        const auto language = QLocale::Language(value);
        if (QLocale(language).language() != language) {
            continue;
        }
        const bool comma = Comma(language, QLocale::AnyScript, QLocale::AnyTerritory);
        std::printf("    {%d, %s},\n", value, comma ? "true" : "false");
        for (int s = 0; s <= QLocale::LastScript; ++s) {
            const auto script = QLocale::Script(s);
            const bool scriptComma = Comma(language, script, QLocale::AnyTerritory);
            if (s != 0 && scriptComma != comma) {
                scripts.push_back("    {" + std::to_string(value) + ", " + std::to_string(s) +
                                  ", 0, " + (scriptComma ? "true" : "false") + "},\n");
            }
            for (int t = 1; t <= QLocale::LastTerritory; ++t) {
                const auto territory = QLocale::Territory(t);
                const bool exact = Comma(language, script, territory);
                const bool territoryComma = Comma(language, QLocale::AnyScript, territory);
                const std::string entry = "    {" + std::to_string(value) + ", " +
                                          std::to_string(s) + ", " + std::to_string(t) + ", " +
                                          (exact ? "true" : "false") + "},\n";
                if (s == 0) {
                    if (exact != comma) {
                        territories.push_back(entry);
                    }
                } else if (exact != (scriptComma != comma ? scriptComma : territoryComma)) {
                    both.push_back(entry);
                }
            }
        }
    }
    std::printf("};\n\n");
    // Sorted by language, script, territory, as the lookup searches them.
    std::vector<std::string> exceptions = territories;
    exceptions.insert(exceptions.end(), scripts.begin(), scripts.end());
    exceptions.insert(exceptions.end(), both.begin(), both.end());
    std::printf("constexpr Exception kExceptions[] = {\n");
    std::vector<std::string> sorted = exceptions;
    std::sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) {
        int la, sa, ta, lb, sb, tb;
        std::sscanf(a.c_str(), " {%d, %d, %d", &la, &sa, &ta);
        std::sscanf(b.c_str(), " {%d, %d, %d", &lb, &sb, &tb);
        return std::tie(la, sa, ta) < std::tie(lb, sb, tb);
    });
    for (const auto &entry : sorted) {
        std::fputs(entry.c_str(), stdout);
    }
    std::printf("};\n");
    return 0;
}
