// SPDX-License-Identifier: EUPL-1.2
// The list's encoding, told from its first byte outside ASCII.
#include "encoding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "batch_support.h"
#include "csv.h"

namespace tributello::batch {
namespace {
// The first byte outside ASCII within 2 MiB after the header tells the encoding, wherever it lies:
// in what is read with the header, in a later block (the rows before it already streaming), in
// the last row, or past the window (then it is UTF-8's). The rows before it, a refused one among
// them (its reason "non è un numero" is written in the list's encoding), come out as with
// --encoding.
TEST(Batch, TheEncodingIsToldWhereverItsFirstByteLies) {
    const std::string refused = "A;B;C;x;5;7;0;100;12\n";
    const std::string row = "A;B;C;1000,00;5;7;103,29;100;12\n";
    struct Case {
        std::size_t at;  // bytes after the header before the telling row
        bool last;       // that row ends the list, without a line end
    };
    const Case cases[] = {
        {100, false},           {1 << 20, false},         {(2 << 20) - 40, false},
        {(2 << 20) - 40, true}, {(2 << 20) + 100, false},
    };
    for (const bool cp1252 : {true, false}) {
        const std::string name = cp1252 ? "NICOL\xD2" : "NICOL\xC3\x92";
        for (const Case &c : cases) {
            std::string list = kHeader + refused;
            while (list.size() - kHeader.size() + row.size() <= c.at) {
                list += row;
            }
            list += name + ";B;C;1000,00;5;7;103,29;100;12" + (c.last ? "" : "\n" + refused + row);
            const bool told = cp1252 && c.at < (2u << 20);
            const char *encoding = told ? "windows-1252" : "utf-8";
            for (const char *jobs : {"1", "4"}) {
                SCOPED_TRACE(std::string(cp1252 ? "Windows-1252" : "UTF-8") + " at " +
                             std::to_string(c.at) + (c.last ? " (last)" : "") + ", " + jobs +
                             " jobs");
                const Outcome o = RunWith({"-j", jobs}, list);
                const Outcome expected = RunWith({"-j", jobs, "--encoding", encoding}, list);
                EXPECT_EQ(o.status, expected.status);
                EXPECT_TRUE(o.out == expected.out);
                EXPECT_EQ(o.err, expected.err);
                const std::string reason = told ? "non \xE8 un numero" : "non \xC3\xA8 un numero";
                EXPECT_EQ(o.out.find(reason), o.out.find("rendita: ") + 9);
            }
        }
    }
    // The reports' euro sign, likewise, at 300 KB.
    std::string list = kHeader + refused;
    while (list.size() < 300000) {
        list += row;
    }
    list += "NICOL\xD2;B;C;1000,00;5;7;103,29;100;12\n";
    const Outcome o = RunWith({"-j", "4", "--report"}, list);
    const Outcome expected = RunWith({"-j", "4", "--report", "--encoding", "cp1252"}, list);
    EXPECT_TRUE(o.out == expected.out);
    EXPECT_EQ(o.err, expected.err);
    EXPECT_NE(o.out.find("Rendita Catastale \x80"), std::string::npos);
}

// The watch tells the same from the bytes in whatever pieces they come; a character cut short by
// the end of the input, or begun at the window's last byte, is taken as it is.
TEST(Encoding, ToldAlikeFromAnyPieces) {
    struct Case {
        std::string bytes;
        std::optional<Encoding> told;  // before the end of the input
        Encoding atEnd;
    };
    const std::string window(kEncodingWindow - 1, 'a');
    const Case cases[] = {
        {"abc\xC3\xA8;x\n", Encoding::kUtf8, Encoding::kUtf8},
        {"abc\xE8;x\n", Encoding::kCp1252, Encoding::kCp1252},
        {"\xE2\x82\xAC\n", Encoding::kUtf8, Encoding::kUtf8},
        {"\xE2\x82\n", Encoding::kCp1252, Encoding::kCp1252},  // broken by its line end
        {"abc\xE2\x82", std::nullopt, Encoding::kCp1252},      // cut short by the end
        {"abc", std::nullopt, Encoding::kUtf8},
        {window + "\xC3\xA8", Encoding::kUtf8, Encoding::kUtf8},  // its last byte
        {window + "a\xE8", Encoding::kUtf8, Encoding::kUtf8},     // past it
    };
    for (const Case &c : cases) {
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, c.bytes.size() - 2,
                                      c.bytes.size() - 1, c.bytes.size()}) {
            SCOPED_TRACE(c.bytes.substr(c.bytes.size() > 20 ? c.bytes.size() - 5 : 0) + " cut at " +
                         std::to_string(cut));
            EncodingWatch watch;
            watch.Look(c.bytes.substr(0, cut), 0);
            watch.Look(c.bytes.substr(0, cut / 2), 0);  // seen already: passed over
            watch.Look(c.bytes.substr(cut), cut);
            EXPECT_EQ(watch.Told(), c.told);
            watch.End();
            EXPECT_EQ(watch.Told(), c.told.value_or(c.atEnd));
        }
    }
}

// The check of a whole record's bytes (its scan's kind of bytes, then ValidInEncoding) against
// the checks of each field: it finds an invalid byte where some field has one, and a control
// character where some field holds one.
TEST(Encoding, ARecordCheckedAtOnceAsFieldByField) {
    const std::string_view pieces[] = {"a",
                                       "1,5",
                                       " ",
                                       "\xC3\xA8",
                                       "\xE2\x82\xAC",
                                       "\xF0\x9F\x98\x80",
                                       "\xC2\x85",
                                       "\xC2\x9F",
                                       "\xC2\xA0",
                                       "\x01",
                                       "\x7F",
                                       "\xC3",
                                       "\xA8",
                                       "\x80",
                                       "\x81",
                                       "\x9D",
                                       "\xE2\x82",
                                       "\xED\xA0\x80",
                                       "\xC0\xAF",
                                       "\xF5\x80\x80\x80"};
    std::mt19937 random(17);
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::string> fields(1 + random() % 4);
        std::string record;
        for (std::string &field : fields) {
            for (std::size_t k = random() % 6; k > 0; --k) {
                field += pieces[random() % std::size(pieces)];
            }
            record += (record.empty() ? "" : ";") + field;
        }
        for (const Encoding encoding : {Encoding::kUtf8, Encoding::kCp1252}) {
            SCOPED_TRACE(testing::PrintToString(record));
            bool valid = true, controls = false;
            for (const std::string &field : fields) {
                valid = valid && FirstInvalidByte(field, encoding) == std::string_view::npos;
                controls = controls || HasControlCharacter(field, encoding);
            }
            bool c1 = true;
            EXPECT_EQ(ValidInEncoding(record, encoding, c1), valid);
            if (valid) {
                ScannedRecord scanned;
                ASSERT_TRUE(ScanRecord(record, ';', true, scanned));
                EXPECT_EQ(scanned.ascii, IsAscii(record));
                EXPECT_EQ(c1 || scanned.controls, controls);
                EXPECT_TRUE(encoding == Encoding::kUtf8 || !c1);
            }
        }
    }
}

}  // namespace
}  // namespace tributello::batch
