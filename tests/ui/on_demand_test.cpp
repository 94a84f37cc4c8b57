// SPDX-License-Identifier: EUPL-1.2
// The libraries opened at their first use: a library or a function that is missing leaves the
// library unusable, with the system loader's reason, so that nothing calls through a null
// function.
#include <cstring>

#include <gtest/gtest.h>

#include "on_demand.h"

namespace tributello::platform {
namespace {

TEST(OnDemandLibrary, MissingLibraryOrFunctionMakesItUnusableWithTheReason) {
    OnDemandLibrary present("libc.so.6");
    auto *length = present.Resolve<decltype(::strlen)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("abc"), 3u);
    EXPECT_TRUE(present.Usable()) << present.Error();
    EXPECT_EQ(present.Error(), "");

    EXPECT_EQ(present.Resolve<decltype(::strlen)>("tributello_no_such_function"), nullptr);
    EXPECT_FALSE(present.Usable());
    EXPECT_NE(present.Error().find("tributello_no_such_function"), std::string::npos)
        << present.Error();

    OnDemandLibrary absent("libtributello-absent.so.0");
    EXPECT_EQ(absent.Resolve<decltype(::strlen)>("strlen"), nullptr);
    EXPECT_FALSE(absent.Usable());
    EXPECT_NE(absent.Error().find("libtributello-absent.so.0"), std::string::npos)
        << absent.Error();
}

}  // namespace
}  // namespace tributello::platform
