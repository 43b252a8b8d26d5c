#pragma once

// Readable names for the cases of a parameterised test, so that GoogleTest
// lists and reports "Cases/CartAddTest.X/NoStockNoLine" instead of ".../0".
// Each case type also gets a PrintTo beside it (its name), so that a failure
// says which case failed instead of dumping the case's bytes.

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vx::test {

// A test name made of the text's letters and digits, each word begun with a
// capital: "signed in, the server stopped" gives "SignedInTheServerStopped".
std::string testNameOf(std::string_view text);
inline std::string testNameOf(const char* text) { return testNameOf(std::string_view(text ? text : "")); }
inline std::string testNameOf(const std::string& text) { return testNameOf(std::string_view(text)); }
inline std::string testNameOf(const QString& text) { return testNameOf(text.toStdString()); }

// Names each case of a table by its `name` field (or `label`, `what`): the last
// argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        if constexpr (requires { info.param.name; }) {
            return testNameOf(info.param.name);
        } else if constexpr (requires { info.param.label; }) {
            return testNameOf(info.param.label);
        } else {
            return testNameOf(info.param.what);
        }
    }
};

}  // namespace vx::test
