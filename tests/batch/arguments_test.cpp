// SPDX-License-Identifier: EUPL-1.2
// The command line: its usage errors and the conventions of command-line tools.
#include "arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "batch_support.h"

namespace tributello::batch {
namespace {
// Passes argument vectors straight to ParseArguments and checks either result: a parsed command
// line, or no value and an error written to the given stream. The first test walks a table of bad
// command lines, capturing each error in its own temporary file and searching its text; the second
// reads back the fields of accepted ones. Separator, date and job count are passed in, so the
// expected defaults do not depend on the machine running the tests.
TEST(Arguments, UsageErrorsAreOneLine) {
    // Each pair holds the arguments and a piece of the message they must produce. A piece is
    // searched for, not compared whole, so the shorter ones leave the quoted value unchecked.
    // Where two complaints are possible the piece settles which one wins: --date 2006-01-01 --date
    // must report the missing value, not the repetition.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--date", "2006-02-30"}, "--date: data non valida"},
        {{"--date"}, "manca il valore di --date"},
        {{"--decimal", "5"}, "\"5\" non pu\u00F2 essere il separatore decimale"},
        {{"--separator", "e"}, "\"e\" non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "-"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", " "}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\n"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\""}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", ",,"}, "non pu\u00F2 essere il separatore decimale"},
        {{"-d", "\u20AC"}, "--delimiter"},
        {{"-d", ";", "--decimal", ";"}, "sono entrambi \";\""},
        {{"-d", "x"}, "non pu\u00F2 essere il delimitatore"},
        {{"--encoding", "latin9"}, "--encoding: \"latin9\" non \u00E8 una codifica nota"},
        {{"--output-encoding", "utf-16"}, "--output-encoding"},
        {{"-j", "0"}, "--jobs: \"0\""},
        {{"--jobs=x"}, "--jobs: \"x\""},
        {{"--frobnicate"}, "opzione sconosciuta: --frobnicate"},
        {{"a.csv", "b.csv"}, "un solo FILE per volta"},
        // A repeated option is named, whatever spelling each time.
        {{"--date", "2006-01-01", "--date", "2007-01-01"},
         "l'opzione --date \u00E8 data pi\u00F9 volte (\"2006-01-01\" e \"2007-01-01\")"},
        {{"-o", "a.csv", "--output=b.csv"}, "l'opzione --output \u00E8 data pi\u00F9 volte"},
        {{"--separator", ",", "--decimal", ","}, "l'opzione --decimal \u00E8 data pi\u00F9 volte"},
        {{"-j4", "-j", "4"}, "l'opzione --jobs \u00E8 data pi\u00F9 volte"},
        {{"--pdf", "a.pdf", "--pdf", "b.pdf"}, "l'opzione --pdf \u00E8 data pi\u00F9 volte"},
        {{"--date", "2006-01-01", "--date"}, "manca il valore di --date"},
        // Every character a number may carry besides its digits, and no-break spaces: in UTF-8,
        // and as the Windows-1252 byte, which is no UTF-8.
        {{"--decimal", "\u20AC"}, "\"\u20AC\" non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\xA0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u00A0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u202F"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\x80"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "+"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "E"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "0"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\t"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\x7F"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", "\u0081"}, "non pu\u00F2 essere il separatore decimale"},
        {{"--decimal", ""}, "non pu\u00F2 essere il separatore decimale"},
        // At most 256 jobs, however large the number.
        {{"-j", "257"}, "--jobs: \"257\" non va: serve un numero da 1 a 256"},
        {{"-j", "99999999999999999999"}, "serve un numero da 1 a 256"},
        {{"-j", "-1"}, "serve un numero da 1 a 256"},
    };
    for (const auto &[arguments, message] : bad) {
        std::FILE *err = TemporaryFile();
        EXPECT_FALSE(ParseArguments(arguments, ',', {2026, 1, 1}, 4, err).has_value());
        const std::string text = ReadBackAndClose(err);
        EXPECT_NE(text.find(message), std::string::npos) << text;
        EXPECT_EQ(text.rfind("tributello-batch: ", 0), 0u) << text;
        // The first line break must be the last byte. For empty text both sides would be npos and
        // agree; the two checks above rule that out.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
        EXPECT_NE(text.find("--help"), std::string::npos) << text;
    }
}

TEST(Arguments, TheConventionsOfCommandLineTools) {
    // EXPECT_TRUE does not stop the test, so value_or supplies a default CommandLine: a refused
    // command line shows up as failed checks, not as a read of an empty optional.
    auto parse = [](const std::vector<std::string> &arguments) {
        const auto options = ParseArguments(arguments, ',', {2026, 12, 22}, 4, stderr);
        EXPECT_TRUE(options.has_value());
        return options.value_or(CommandLine{});
    };
    CommandLine c = parse({});
    // Points into c, so the assignment to c further down changes what o reads; both groups of
    // checks go through this one pointer.
    const Options *o = &c.options;
    EXPECT_EQ(o->separator, ',');
    EXPECT_TRUE(o->separatorFromSystem);
    EXPECT_EQ(o->date.year, 2026);
    EXPECT_EQ(c.file, "-");
    EXPECT_EQ(o->jobs, 4u);
    EXPECT_FALSE(o->delimiter.has_value());
    // Mixes the ways to give a value: as the next argument, after an equals sign, and attached as
    // in -j2. 2024-02-29 is a real leap day, the counterpart of the refused 2006-02-30.
    c = parse({"--separator", ".", "--date=2024-02-29", "--report", "-j2", "-d", "tab",
               "--encoding", "Windows-1252", "--output-encoding=utf-8-bom", "-o", "out.csv", "-q",
               "x.csv"});
    EXPECT_EQ(o->separator, '.');
    EXPECT_FALSE(o->separatorFromSystem);
    EXPECT_EQ(o->date.year, 2024);
    EXPECT_TRUE(o->report);
    EXPECT_EQ(o->jobs, 2u);
    EXPECT_EQ(o->delimiter, '\t');
    EXPECT_EQ(o->encoding, Encoding::kCp1252);
    ASSERT_TRUE(o->outputEncoding.has_value());
    EXPECT_TRUE(o->outputEncoding->byteOrderMark);
    EXPECT_EQ(c.output, "out.csv");
    EXPECT_TRUE(o->quiet);
    EXPECT_EQ(c.file, "x.csv");
    // The middle dot U+00B7 is two bytes in UTF-8, C2 B7, but comes back as the single char B7,
    // its Windows-1252 byte.
    EXPECT_EQ(parse({"--decimal=\u00B7"}).options.separator, '\xB7');
    EXPECT_EQ(parse({"--", "-strano.csv"}).file, "-strano.csv");
    EXPECT_EQ(parse({"-"}).file, "-");
    EXPECT_TRUE(parse({"-h"}).help);
    EXPECT_TRUE(parse({"--version"}).version);
    EXPECT_EQ(parse({"-j", "256"}).options.jobs, 256u);
    EXPECT_EQ(parse({"-o", "-"}).output, "");
    // These on/off options may be repeated, whereas repeating an option that takes a value is a
    // usage error in the test above.
    EXPECT_EQ(parse({"-q", "-q", "--report", "--report"}).options.quiet, true);
    // More cores than jobs allowed: as many jobs as allowed.
    const auto many = ParseArguments({}, ',', {2026, 12, 22}, 1000, stderr);
    ASSERT_TRUE(many.has_value());
    // The default count is cut down, 1000 to 256, while an explicit -j 257 is refused.
    EXPECT_EQ(many->options.jobs, 256u);
}

}  // namespace
}  // namespace tributello::batch
