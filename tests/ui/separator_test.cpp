// SPDX-License-Identifier: EUPL-1.2
// Under a locale whose decimal separator is a full stop (or a symbol that Windows-1252 cannot hold,
// for which the full stop stands in): the fields' own defaults ("00,00") are then no numbers, and
// the report writes its amounts with the full stop. Run by CTest with such locales, apart from
// the other window tests.
#include <QTest>

#include "regional.h"
#include "window_support.h"

namespace tributello::testing {
namespace {

class PointSeparator : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_EQ(platform::DecimalSeparator(), '.') << "run with a full-stop locale";
    }
};

TEST_F(PointSeparator, DefaultsAreNoNumbers) {
    Fill("ALFA", "BETA", "CF", {});
    Compute();
    ASSERT_EQ(answerer->Boxes().size(), 1u);
    EXPECT_EQ(answerer->Boxes()[0].caption, "Tributello");
    EXPECT_EQ(log, (std::vector<std::string>{"box Tributello", "ding"}));
    EXPECT_EQ(Numbers(), DefaultNumbers());
}

TEST_F(PointSeparator, ReadsAndWritesWithTheFullStop) {
    Fill("ALFA", "BETA", "CF", {"1000.00", "7", "103.29", "100", "12", "5"});
    Compute();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(MemoLines().size(), 23);
    EXPECT_EQ(MemoLines()[3],
              QString::fromUtf8(" Aliquota ICI...7   Rendita Catastale €:..1000.00"));
    EXPECT_EQ(MemoLines()[9], QString::fromUtf8(" ICI saldo     €:...631.71"));
}

}  // namespace
}  // namespace tributello::testing
