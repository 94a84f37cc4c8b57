// SPDX-License-Identifier: EUPL-1.2
// The batch tool tells the system's decimal separator from the locale's name without Qt; the
// window asks QLocale. Both must give the same separator for every name the environment may hold.
#include <gtest/gtest.h>

#include <QLocale>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "locale_separator.h"
#include "regional.h"
#include "window.h"

using tributello::platform::SeparatorOfLocaleName;

namespace {

// The window's answer for `name`: QLocale's decimal point, as the window reads it.
char QtSeparator(const std::string &name) {
    // QLocale returns the decimal point as a string, which can take several bytes in UTF-8;
    // SeparatorOf reduces it to the one char that both sides are compared by.
    return tributello::model::SeparatorOf(
        QLocale(QString::fromStdString(name)).decimalPoint().toStdString());
}

// The codes come from the locales Qt has data for, so a language without such a locale is not in
// the list.
std::vector<std::string> Codes(bool withScripts) {
    std::vector<std::string> codes;
    for (const auto &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                       QLocale::AnyTerritory)) {
        codes.push_back(QLocale::languageToCode(locale.language()).toStdString());
        // The three-letter form, as "ita" beside "it". A language without a code in this set gives
        // an empty string, which stays in the list and leads to names such as "_IT".
        codes.push_back(
            QLocale::languageToCode(locale.language(), QLocale::ISO639Part2).toStdString());
        if (withScripts) {
            codes.push_back(QLocale::scriptToCode(locale.script()).toStdString());
        }
    }
    // std::unique drops only equal neighbours, so the sort must come first. Duplicates are normal
    // here: it_IT and it_CH both give "it".
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

}  // namespace

// Every language code Qt knows with every territory code, and with each script code and a
// territory, in the forms the environment writes them.
TEST(LocaleSeparator, AgreesWithQtOnEveryLanguageAndTerritory) {
    // The empty entry stands for a name that is the language alone.
    std::vector<std::string> territories{""};
    for (int t = 0; t <= QLocale::LastTerritory; ++t) {
        territories.push_back(QLocale::territoryToCode(QLocale::Territory(t)).toStdString());
    }
    std::vector<std::string> scripts;
    // Value 0 is AnyScript, whose code is empty, so names with a doubled separator such as
    // "it__CH" are compared too.
    for (int s = 0; s <= QLocale::LastScript; ++s) {
        scripts.push_back(QLocale::scriptToCode(QLocale::Script(s)).toStdString());
    }
    long compared = 0, commas = 0;
    for (const auto &language : Codes(false)) {
        for (const auto &territory : territories) {
            // An empty territory adds no underscore: "it", not "it_".
            const std::string name = territory.empty() ? language : language + "_" + territory;
            // ASSERT ends the test at the first difference, so one wrong rule does not print
            // thousands of failures.
            ASSERT_EQ(SeparatorOfLocaleName(name), QtSeparator(name)) << name;
            commas += QtSeparator(name) == ',';
            ++compared;
        }
        for (const auto &script : scripts) {
            // Six endings stand in for the full product of languages, scripts and territories.
            // Each carries its own underscore, so the empty one gives "sr_Latn" and "_RS" gives
            // "sr_Latn_RS".
            for (const auto &territory :
                 {std::string(), std::string("_CH"), std::string("_AF"), std::string("_RS"),
                  std::string("_BA"), std::string("_IN")}) {
                const std::string name = language + "_" + script + territory;
                ASSERT_EQ(SeparatorOfLocaleName(name), QtSeparator(name)) << name;
                commas += QtSeparator(name) == ',';
                ++compared;
            }
        }
    }
    // Guards against a pass on empty or nearly empty code lists, where the loops would compare
    // little or nothing.
    EXPECT_GT(compared, 100000);
    // With 200005 names compared, a tenth is 20000 in whole numbers, so the commas must number
    // from 20001 to 180004.
    EXPECT_GT(commas, compared / 10) << "the comparison must meet both separators";
    EXPECT_LT(commas, compared - compared / 10) << "the comparison must meet both separators";
}

// Names as the environment holds them, with codesets, modifiers, other cases and separators, and
// names that are no locale.
TEST(LocaleSeparator, AgreesWithQtOnTheFormsOfAName) {
    for (const char *name : {"it_IT.UTF-8",
                             "it_IT.utf8@euro",
                             "de_CH.ISO-8859-1",
                             "de-ch",
                             "IT_it",
                             "ita_ITA",
                             "ger_CH",
                             "it_CH@euro",
                             "it@CH",
                             "de.CH",
                             "de__CH",
                             "de_Latn__CH",
                             "it_CH_",
                             "it_",
                             "_CH",
                             "C",
                             "C.UTF-8",
                             "POSIX",
                             "",
                             " it_IT",
                             "it_IT ",
                             "it IT",
                             "es_419",
                             "es_001",
                             "en_150",
                             "sr_RS@latin",
                             "sr_Latn_RS",
                             "uz_Arab",
                             "uz_Latn_AF",
                             "IT_LATN_CH",
                             "it_latn_ch",
                             "it_Zzzz_CH",
                             "it_Abcd_CH",
                             "it_x_CH",
                             "iw_IL",
                             "no_NO",
                             "nb",
                             "pt",
                             "en_DK",
                             "und_IT",
                             "xx_IT",
                             "italian",
                             "it_1234_CH"}) {
        // EXPECT lets the loop go on, so one run shows each form that differs; the quotes make
        // blanks at the ends and the empty name visible.
        EXPECT_EQ(SeparatorOfLocaleName(name), QtSeparator(name)) << '"' << name << '"';
    }
    // Random names from the pieces of real ones, in every case and with every separator.
    const std::vector<std::string> pieces{"it",   "de",   "fr",   "sr",   "uz",   "pa",    "es",
                                          "en",   "ar",   "IT",   "CH",   "AF",   "RS",    "419",
                                          "Latn", "Arab", "Cyrl", "LATN", "utf8", "UTF-8", "euro",
                                          "x",    "",     "ZZ",   "001"};
    const std::string separators = "_-.@ ";
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(20270102);
    for (int i = 0; i < 20000; ++i) {
        std::string name = pieces[random() % pieces.size()];
        // Adds up to three more pieces. An empty piece leaves a separator at an end or two in a
        // row, as "de" + "_" + "" gives "de_".
        for (unsigned n = random() % 4; n > 0; --n) {
            name += separators[random() % separators.size()];
            name += pieces[random() % pieces.size()];
        }
        // The emptiness test must come first: the name is empty when the first piece is "" and
        // none follows, and the modulo below would then divide by zero.
        if (!name.empty() && random() % 3 == 0) {
            // Flips one bit: 'i' (0x69) becomes 'I' (0x49). A digit or separator becomes some
            // other byte, '@' a backquote and a blank a NUL, and both sides must agree on those
            // names too.
            name[random() % name.size()] ^= 0x20;  // a letter in the other case
        }
        ASSERT_EQ(SeparatorOfLocaleName(name), QtSeparator(name)) << '"' << name << '"';
    }
}

// The environment's order, as the window's Qt reads it: LC_ALL, then LC_NUMERIC, then LANG.
TEST(LocaleSeparator, TheEnvironmentNamesTheLocale) {
    // A null pointer means the variable is unset, "" that it is set but empty. The second case
    // expects an empty LC_ALL to be passed over for LC_NUMERIC, while "C" counts as a name and
    // ends the search.
    struct Case {
        const char *all, *numeric, *lang;
        char separator;
    };
    for (const Case &c :
         {Case{"de_CH", "it_IT", "it_IT", '.'}, Case{"", "it_IT", "en_US", ','},
          Case{nullptr, nullptr, "it_IT.UTF-8", ','}, Case{"C", "it_IT", "it_IT", '.'},
          Case{nullptr, "C", "it_IT", '.'}, Case{nullptr, nullptr, nullptr, '.'}}) {
        for (const auto &[variable, value] :
             {std::pair{"LC_ALL", c.all}, {"LC_NUMERIC", c.numeric}, {"LANG", c.lang}}) {
            // Unsetting matters as much as setting: a value left by the previous case or by the
            // calling shell would otherwise decide the result.
            value ? setenv(variable, value, 1) : unsetenv(variable);
        }
        EXPECT_EQ(tributello::platform::DecimalSeparator(), c.separator)
            << (c.all ? c.all : "-") << ' ' << (c.numeric ? c.numeric : "-") << ' '
            << (c.lang ? c.lang : "-");
    }
}
