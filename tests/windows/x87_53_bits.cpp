// SPDX-License-Identifier: EUPL-1.2
// Windows may start a program, or a thread, with the x87 unit rounding to 53 bits instead of 64.
// The Windows build computes the extended format in software, so the core's results must not
// change: this program runs the core's tests with the unit set so.
#include <gtest/gtest.h>

namespace {

class X87At53Bits : public ::testing::Environment {
public:
    void SetUp() override {
        unsigned short control = 0;
        asm volatile("fnstcw %0" : "=m"(control));
        control = static_cast<unsigned short>((control & ~0x0300) | 0x0200);  // precision: 53 bits
        asm volatile("fldcw %0" : : "m"(control));
        asm volatile("fnstcw %0" : "=m"(control));
        ASSERT_EQ(control & 0x0300, 0x0200) << "the x87 precision control did not change";
    }
};

const ::testing::Environment *const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new X87At53Bits);

}  // namespace
