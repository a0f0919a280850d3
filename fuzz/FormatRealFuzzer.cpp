#include "analysis/DecimalDigits.h"
#include "errors/Exceptions.h"
#include "tests/support/FormatReference.h"
#include "fuzz/FuzzSupport.h"
#include "analysis/NumberText.h"

#include <algorithm>
#include <bit>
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
using trevian::reference::DecodeDouble;
using trevian::reference::DecodeExtended;
using trevian::reference::DecodeFloat;
using trevian::reference::FormatText;

namespace {

std::string Hex(double value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// The text of NaN and the infinities follows from the exponent field, read from the bits; other
// values go to the exact oracle.
std::string ExpectedDoubleText(std::uint64_t bits, std::string_view separator) {
    if (((bits >> 52) & 0x7FF) == 0x7FF) {
        if ((bits & 0xFFFFFFFFFFFFFULL) != 0) {
            return "NAN";
        }
        return bits >> 63 ? "-INF" : "INF";
    }
    return FormatText(DecodeDouble(bits), separator).text;
}

std::string ExpectedFloatText(std::uint32_t bits, std::string_view separator) {
    if (((bits >> 23) & 0xFF) == 0xFF) {
        if ((bits & 0x7FFFFFu) != 0) {
            return "NAN";
        }
        return bits >> 31 ? "-INF" : "INF";
    }
    return FormatText(DecodeFloat(bits), separator).text;
}

// Reading a shown text back gives a value that shows the same way: the text has at most 15
// significant digits, and the nearest extended value rounds to them again.
void CheckReadBack(double value, const std::string& text, std::string_view separator) {
    std::optional<long double> readBack;
    try {
        readBack = ParseReal(text, separator);
    } catch (const EConvertError&) {
    }
    if (text == "NAN" || text == "INF" || text == "-INF") {
        Require(!readBack.has_value(), "ParseReal accepted a non-finite text", text);
        return;
    }
    Require(readBack.has_value(), "ParseReal refused a shown text", text, Hex(value));
    const std::string again = FormatText(DecodeExtended(*readBack), separator).text;
    Require(again == text, "a shown text does not read back to itself", text,
            "of " + Hex(value) + ", read back shows \"" + again + "\"");
}

void CheckFormat(double value, const std::string& expected, std::string_view input,
                 std::string_view separator) {
    const std::string text = FormatReal(value, separator);
    Require(text == expected, "FormatReal gave the wrong text", input,
            Hex(value) + ": expected \"" + Escaped(expected) + "\", got \"" + Escaped(text) + "\"");
    CheckReadBack(value, text, separator);
}

// The fast 18-digit rounding against the oracle's wherever it answers; it must answer for every
// float and every double below 10^45.
void CheckFastDigits(double value, std::string_view input) {
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude == 0) {
        return;
    }
    const std::optional<EighteenDigits> fast = FastEighteenDigits(magnitude);
    const bool single = static_cast<double>(static_cast<float>(magnitude)) == magnitude;
    Require(fast.has_value() || !(single || magnitude < 1E45), "FastEighteenDigits declined", input,
            Hex(value));
    const reference::EighteenDigitRounding expected =
        reference::RoundToEighteenDigits(DecodeDouble(std::bit_cast<std::uint64_t>(magnitude)));
    const auto check = [&](const EighteenDigits& digits, const char* what) {
        Require(digits.significand == expected.significand && digits.exponent + 1 == expected.point,
                what, input,
                Hex(value) + ": expected " + std::to_string(expected.significand) + " point " +
                    std::to_string(expected.point) + ", got " + std::to_string(digits.significand) +
                    " exponent " + std::to_string(digits.exponent));
    };
    // A float also goes the float's own way.
    if (single) {
        check(FloatEighteenDigits(static_cast<float>(magnitude)),
              "FloatEighteenDigits gave the wrong digits");
    }
    if (fast) {
        check(*fast, "FastEighteenDigits gave the wrong digits");
    }
}

// The oracle is checked against the worked examples of shown values before any input runs.
void CheckOracle() {
    const struct {
        double value;
        bool single;
        std::string_view separator;
        std::string_view text;
    } examples[] = {
        {12.3f, true, ".", "12.3000001907349"},
        {12.3f, true, ",", "12,3000001907349"},
        {8.5f, true, ".", "8.5"},
        {-10.0f, true, ".", "-10"},
        {0.20786564052104949951171875f, true, ".", "0.20786564052105"},
        {9.5367431640625E-7f, true, ".", "9.5367431640625E-7"},
        {0.0001, false, ".", "0.0001"},
        {0.00001, false, ".", "1E-5"},
        {0.000015, false, ".", "1.5E-5"},
        {1E14, false, ".", "100000000000000"},
        {1E15, false, ".", "1E15"},
        {1E20, false, ".", "1E20"},
        {1200.0, false, ".", "1200"},
        {12.5, false, ",", "12,5"},
        {-0.0, false, ".", "0"},
    };
    for (const auto& example : examples) {
        const std::string text =
            example.single
                ? ExpectedFloatText(std::bit_cast<std::uint32_t>(static_cast<float>(example.value)),
                                    example.separator)
                : ExpectedDoubleText(std::bit_cast<std::uint64_t>(example.value),
                                     example.separator);
        Require(text == example.text, "format oracle example", example.text,
                "oracle gave \"" + text + "\"");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CheckOracle();
    return 0;
}

// After the separator byte, the first eight bytes (zero-padded) are a double and the first four
// of them a float; both are formatted. The double with its exponent field moved below that of
// 10^45 goes to the fast 18-digit rounding as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzInput input = TakeInput(data, size);
    unsigned char bytes[8] = {};
    if (!input.rest.empty()) {
        std::memcpy(bytes, input.rest.data(), std::min(input.rest.size(), sizeof bytes));
    }
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    std::uint64_t doubleBits = 0;
    std::memcpy(&doubleBits, bytes, sizeof doubleBits);
    CheckFormat(std::bit_cast<double>(doubleBits), ExpectedDoubleText(doubleBits, input.separator),
                raw, input.separator);

    std::uint32_t floatBits = 0;
    std::memcpy(&floatBits, bytes, sizeof floatBits);
    // Widened exactly, as a stored single is shown.
    const double widened = std::bit_cast<float>(floatBits);
    const std::string floatText = ExpectedFloatText(floatBits, input.separator);
    CheckFormat(widened, floatText, raw, input.separator);
    std::string text;
    FormatFloatInto(std::bit_cast<float>(floatBits), input.separator, text);
    Require(text == floatText, "FormatFloatInto gave the wrong text", raw,
            Hex(widened) + ": expected \"" + Escaped(floatText) + "\", got \"" + Escaped(text) +
                "\"");

    CheckFastDigits(std::bit_cast<double>(doubleBits), raw);
    CheckFastDigits(widened, raw);
    constexpr std::uint64_t exponentField = 0x7FFULL << 52;
    const std::uint64_t field = ((doubleBits & exponentField) >> 52) % (1023 + 149);
    CheckFastDigits(std::bit_cast<double>((doubleBits & ~exponentField) | field << 52), raw);
    return 0;
}
