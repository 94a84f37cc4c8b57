// SPDX-License-Identifier: EUPL-1.2
// The pipeline's blocks and jobs: records that straddle blocks, over-long records, many jobs.
#include "batch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch_support.h"

namespace tributello::batch {
namespace {
std::string MixedList(int rows) {
    std::mt19937 random(7);
    std::string text = kHeader.substr(0, kHeader.size() - 1) + ";note\r\n";
    for (int i = 0; i < rows; ++i) {
        const int kind = static_cast<int>(random() % 10);
        const std::string cents = std::to_string(10 + random() % 90);
        std::string row = "A" + std::to_string(i) + ";B;C;" + std::to_string(500 + i % 3000) + "," +
                          cents + ";5;7;103,29;100;12;";
        if (kind == 0) {
            row += "\"una nota\r\nsu due righe; con \"\"virgolette\"\"\"";
        } else if (kind == 1) {
            row = "A;\"B\"x;C;1;5;7;0;100;12;";
        } else if (kind == 2) {
            row = "A;B;C;1.0;5;7;0;100;12;" + std::string(random() % 300, 'x');
        } else {
            row += "nota " + std::to_string(i);
        }
        text += row + (kind == 3 ? "\r" : "\r\n");
    }
    return text;
}

TEST(Batch, ManyJobsWriteWhatOneJobWrites) {
    const std::string list = MixedList(40000);  // about 2.5 MB: ten blocks
    const Outcome one = RunWith({"-j", "1"}, list);
    ASSERT_EQ(one.status, kSomeRefused);
    EXPECT_NE(one.err.find("40000 righe lette"), std::string::npos) << one.err;
    for (const char *jobs : {"2", "5"}) {
        for (const char *mode : {"--quiet", "--report"}) {
            const Outcome many = RunWith({"-j", jobs, mode}, list);
            const Outcome single = RunWith({"-j", "1", mode}, list);
            EXPECT_EQ(many.status, single.status);
            EXPECT_TRUE(many.out == single.out) << jobs << " jobs, " << mode;
            EXPECT_TRUE(many.err == single.err) << jobs << " jobs, " << mode;
        }
    }
}

TEST(Batch, OverlongRecordsAreRefusedByThemselves) {
    const std::string good = "A;B;C;1000;5;7;0;100;12\n";
    const std::string delimiters(3 << 20, ';');  // three MiB of empty fields
    const Outcome o = RunWith({}, kHeader + good + delimiters + "\n" + good);
    EXPECT_EQ(o.status, kSomeRefused);
    EXPECT_NE(o.err.find("elenco.csv:3: la riga supera 1 MiB\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("3 righe lette, 2 accettate, 1 rifiutata"), std::string::npos);
    const std::vector<std::string> lines = Lines(o.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], ";;;;;;;;;;;;;;riga 3: la riga supera 1 MiB");
    EXPECT_EQ(lines[3], lines[1]);

    // A quote that does not close within the limit is a broken quote: the run ends there.
    const Outcome quote =
        RunWith({}, kHeader + good + "A;\"B\n" + std::string(2 << 20, 'x') + "\"\n" + good);
    EXPECT_EQ(quote.status, kFailed);
    EXPECT_NE(quote.err.find("elenco.csv:3: virgolette aperte qui e non chiuse entro 1 MiB"),
              std::string::npos)
        << quote.err;
}

// Where a record lies in the input (within the first blocks, or after megabytes) changes
// nothing of what the tool says about it.
TEST(Batch, TheSameOutcomeWhereverARecordLies) {
    const std::string row = "A;B;C;1000,00;5;7;103,29;100;12\n";
    std::string rows;
    for (int i = 0; i < 60000; ++i) {
        rows += row;  // 2 MB
    }
    // A header with a stray quote, before a few bytes and before 2 MB.
    const std::string header = Slurp(TRIBUTELLO_FAULTS_DIR "/stray-quote-header.csv");
    const Outcome small = RunWith({}, header);
    const Outcome large = RunWith({}, header + rows);
    EXPECT_EQ(small.status, kFailed);
    EXPECT_EQ(large.status, kFailed);
    EXPECT_EQ(large.err, small.err);

    // A record of 1.1 MB after no row, and after 30,000 rows (about 1 MB, where the reading
    // ahead for the encoding ends): refused by itself, its fields left out, alike.
    const std::string overlong = "A;B;C;1000,00;5;7;103,29;100;" + std::string(1100000, '1') + "\n";
    for (const int before : {0, 30000}) {
        SCOPED_TRACE(before);
        const Outcome o =
            RunWith({}, kHeader + rows.substr(0, before * row.size()) + overlong + row);
        EXPECT_EQ(o.status, kSomeRefused);
        const std::string line = std::to_string(before + 2);
        EXPECT_NE(o.err.find("elenco.csv:" + line + ": la riga supera 1 MiB\n"), std::string::npos)
            << o.err;
        const std::vector<std::string> lines = Lines(o.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(before + 3));
        EXPECT_TRUE(lines[before + 1] == ";;;;;;;;;;;;;;riga " + line + ": la riga supera 1 MiB")
            << lines[before + 1].substr(0, 80);
    }
}

}  // namespace
}  // namespace tributello::batch
