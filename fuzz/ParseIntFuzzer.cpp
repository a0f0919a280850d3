#include "tests/support/ErrorMessages.h"
#include "errors/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/IntegerOracle.h"
#include "analysis/NumberText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace trevian;
using namespace trevian::fuzz;

namespace {

// The oracle is checked against the worked examples of integer entries before any input runs: an
// oracle that drifted from the rules would otherwise only ever be compared with the parser.
void CheckOracle() {
    const struct {
        std::string_view text;
        std::optional<std::int32_t> value;
    } examples[] = {
        {" 1999", 1999},
        {"1999 ", std::nullopt},
        {"$7CF", 1999},
        {"-$7CF", std::nullopt},
        {"", std::nullopt},
        {"0123", 123},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000001", 1},
        {"0x7cf", 1999},
        {"X7CF", 1999},
        {"$100000000", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"+2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"\t1", std::nullopt},
        {"+$1", std::nullopt},
        {"1,0", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& example : examples) {
        Require(ExpectedInteger(example.text) == example.value, "integer oracle example",
                example.text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckOracle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The separator must not matter to integers; it is varied all the same.
    const FuzzInput input = TakeInput(data, size);
    // The text is the fuzzer's own buffer, so a read past its end is caught.
    const std::string_view text = input.rest;
    const std::optional<std::int32_t> expected = ExpectedInteger(text);

    const auto [value, refusal] = Attempt([](std::string_view t) { return ParseInt(t); }, text);

    if (expected) {
        Require(value.has_value(), "ParseInt refused a valid integer", text,
                "expected " + std::to_string(*expected));
        Require(*value == *expected, "ParseInt gave the wrong value", text,
                "expected " + std::to_string(*expected) + ", got " + std::to_string(*value));
    } else {
        Require(!value.has_value(), "ParseInt accepted an invalid integer", text,
                value ? "got " + std::to_string(*value) : std::string());
        Require(*refusal == messages::NotAnInteger(text), "ParseInt refused with the wrong message",
                text, "got \"" + Escaped(*refusal) + "\"");
    }
    return 0;
}
