#pragma once

#include "errors/Exceptions.h"

#include "tests/support/ErrorMessages.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace trevian {

using messages::NotAnInteger;
using messages::NotAReal;

// Returns the message of the EConvertError raised by call, or nullopt when it raised none.
template <typename Call> inline std::optional<std::string> ConvertErrorOf(Call call) {
    try {
        call();
    } catch (const EConvertError& error) {
        return error.Message();
    }
    return std::nullopt;
}

// The separator the conversions of a test use; a test that needs another one sets it.
class NumberText : public ::testing::Test {
protected:
    std::string separator = ".";
};

// Decimal texts in the tests are read with from_chars, which ignores the C library's locale.
template <typename T> inline T FromText(std::string_view text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
    return value;
}

} // namespace trevian
