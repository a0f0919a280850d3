/*
 * Feeds libFuzzer inputs to ParseReal and compares the outcome with an oracle, ReadRealEntry
 * followed by RoundToExtended. TakeInput splits an input into a separator and a text. The text is
 * parsed as it stands, and its first nine bytes also supply a decimal that tests
 * FastDecimalToExtended directly. The oracle has to pass a table of fixed examples at start-up.
 */
#include "analysis/DecimalParse.h"
#include "tests/support/ErrorMessages.h"
#include "errors/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "analysis/NumberText.h"
#include "fuzz/RealOracle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

using namespace trevian;
using namespace trevian::fuzz;

namespace {

std::string Hex(long double value) {
    char buffer[48];
    // Hexadecimal floating point shows the value exactly, so results that differ only in the last
    // bit print differently.
    std::snprintf(buffer, sizeof buffer, "%La", value);
    return buffer;
}

std::optional<long double> ExpectedReal(std::string_view text, std::string_view separator) {
    const std::optional<DecimalNumber> number = ReadRealEntry(text, separator);
    // An entry the grammar refuses and one too large for the format both end as nullopt, because
    // ParseReal has to refuse either.
    return number ? RoundToExtended(*number) : std::nullopt;
}

// Nine input bytes as a decimal of up to 19 digits and an exponent in the fast path's range: its
// answer, where it gives one, is the oracle's, and the text of the decimal reads the same way.
void CheckFastConversion(std::string_view bytes, std::string_view input) {
    if (bytes.size() < 9) {
        return;
    }
    std::uint64_t significand = 0;
    std::memcpy(&significand, bytes.data(), sizeof significand);
    // The remainder is at most 9999999999999999999, 19 digits, which still fits 64 bits.
    significand %= 10000000000000000000ULL;
    // The ninth byte gives an exponent from -27 to 55 and, by its top bit, the sign. For 0x80 that
    // is 128 % 83 - 27 = 18 and negative, so a significand of 5 becomes "-5E18".
    const int exponent = static_cast<unsigned char>(bytes[8]) % 83 - 27;
    const bool negative = (bytes[8] & 0x80) != 0;
    DecimalNumber number;
    number.negative = negative;
    number.digits = std::to_string(significand);
    number.exponent = exponent;
    const std::optional<long double> expected = RoundToExtended(number);
    const std::string text = (negative ? "-" : "") + number.digits + "E" + std::to_string(exponent);

    const std::optional<long double> fast = FastDecimalToExtended(negative, significand, exponent);
    // The fast path may decline only a positive exponent; at zero or below it has to answer.
    Require(fast.has_value() || exponent > 0, "FastDecimalToExtended declined", input, text);
    Require(!fast || (expected && *fast == *expected),
            "FastDecimalToExtended is not correctly rounded", input,
            text + ": expected " + (expected ? Hex(*expected) : "overflow") + ", got " +
                (fast ? Hex(*fast) : ""));
    const auto [value, refusal] =
        Attempt([](std::string_view t) { return ParseReal(t, "."); }, text);
    // Decimals made here stay below 1E74, far inside the extended range, so a missing oracle value
    // is a failure too.
    Require(value.has_value() && expected && *value == *expected,
            "ParseReal misread a decimal of the fast range", input, text);
}

// The oracle is checked against the worked examples of real entries before any input runs.
void CheckOracle() {
    // 1E4999 passes the exponent rule and fails in the rounding, whereas 1E5000 already fails the
    // rule. The literal "12\xD9\xAB" is split before its 5, which the hex escape would otherwise
    // take as one more digit.
    const struct {
        std::string_view separator;
        std::string_view text;
        std::optional<long double> value;
    } examples[] = {
        {".", "12.5", 12.5L},
        {".", "  -12.5  ", -12.5L},
        {".", ".", 0.0L},
        {".", "-.", 0.0L},
        {".", "-", std::nullopt},
        {".", "", std::nullopt},
        {".", "1E", 1.0L},
        {".", "1e-", 1.0L},
        {".", "1E5", 100000.0L},
        {".", "2.5e-1", 0.25L},
        {".", "1E0500", 1E500L},
        {".", "1E5000", std::nullopt},
        {".", "1E4999", std::nullopt}, // beyond the extended range
        {".", "1E-4999", 0.0L},
        {".", "0E4999", 0.0L},
        {".", "- 5", std::nullopt},
        {".", "5 .", std::nullopt},
        {".", "E5", std::nullopt},
        {".", "1E5 x", std::nullopt},
        {",", "12,5", 12.5L},
        {",", "12.5", std::nullopt},
        {"\xD9\xAB",
         "12\xD9\xAB"
         "5",
         12.5L},
        {"\xD9\xAB", "12\xD9", std::nullopt},
    };
    for (const auto& example : examples) {
        // Comparing the optionals checks refusal and value together: two empty ones are equal, an
        // empty one and a number are not.
        Require(ExpectedReal(example.text, example.separator) == example.value,
                "real oracle example", example.text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckOracle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzInput input = TakeInput(data, size);
    const std::string_view text = input.rest;
    const std::optional<long double> expected = ExpectedReal(text, input.separator);

    const auto [value, refusal] =
        Attempt([&](std::string_view t) { return ParseReal(t, input.separator); }, text);

    CheckFastConversion(text, std::string_view(reinterpret_cast<const char*>(data), size));

    const std::string context = "separator \"" + Escaped(input.separator) + "\"";
    if (expected) {
        // This has to come first and must not return on failure, since the next check dereferences
        // value even to build its message.
        Require(value.has_value(), "ParseReal refused a valid real", text,
                context + ", expected " + Hex(*expected));
        // Zeros compare equal whatever their sign; anything else must be the same number.
        Require(*value == *expected && !std::isnan(*value), "ParseReal is not correctly rounded",
                text, context + ", expected " + Hex(*expected) + ", got " + Hex(*value));
    } else {
        Require(!value.has_value(), "ParseReal accepted an invalid real", text,
                context + (value ? ", got " + Hex(*value) : std::string()));
        Require(*refusal == messages::NotAReal(text), "ParseReal refused with the wrong message",
                text, context + ", got \"" + Escaped(*refusal) + "\"");
    }
    return 0;
}
