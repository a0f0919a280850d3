#include "fuzz/RealOracle.h"

#include "tests/support/ExtendedReference.h"

#include <algorithm>
#include <cstdlib>

namespace trevian::fuzz {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t DigitRun(std::string_view text) {
    return static_cast<std::size_t>(std::find_if_not(text.begin(), text.end(), IsDigit) -
                                    text.begin());
}

// The exponent digits are read one by one while the exponent so far is below 500. Past leading
// zeros that takes up to three digits, and a fourth only behind a three-digit prefix below 500;
// any digit left unread makes the entry invalid. Returns the exponent, or -1 for such a text.
long ExponentValue(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    const std::string_view significant =
        first == std::string_view::npos ? std::string_view() : digits.substr(first);
    if (significant.size() > 4) {
        return -1;
    }
    long value = 0;
    for (const char c : significant) {
        value = value * 10 + (c - '0');
    }
    if (significant.size() == 4 && value / 10 >= 500) {
        return -1;
    }
    return value;
}

} // namespace

std::optional<DecimalNumber> ReadRealEntry(std::string_view text, std::string_view separator) {
    // Spaces may surround the number; anything else that is not part of it refuses the entry.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(start, text.find_last_not_of(' ') + 1 - start);

    DecimalNumber number;
    if (rest.front() == '+' || rest.front() == '-') {
        number.negative = rest.front() == '-';
        rest.remove_prefix(1);
    }

    const std::size_t whole = DigitRun(rest);
    number.digits = rest.substr(0, whole);
    rest.remove_prefix(whole);
    bool separated = false;
    std::size_t fraction = 0;
    if (rest.starts_with(separator)) {
        separated = true;
        rest.remove_prefix(separator.size());
        fraction = DigitRun(rest);
        number.digits += rest.substr(0, fraction);
        rest.remove_prefix(fraction);
    }
    // A lone separator is a number (zero), a lone sign is not.
    if (whole == 0 && !separated) {
        return std::nullopt;
    }

    long exponent = 0;
    if (!rest.empty()) {
        if (rest.front() != 'E' && rest.front() != 'e') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        bool negativeExponent = false;
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
            negativeExponent = rest.front() == '-';
            rest.remove_prefix(1);
        }
        if (DigitRun(rest) != rest.size()) {
            return std::nullopt;
        }
        exponent = ExponentValue(rest);
        if (exponent < 0) {
            return std::nullopt;
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }

    if (number.digits.empty()) {
        number.digits = "0";
    }
    number.exponent = exponent - static_cast<long>(fraction);
    return number;
}

std::optional<long double> RoundToExtended(const DecimalNumber& number) {
    return reference::RoundToExtended(number.negative, number.digits, number.exponent);
}

} // namespace trevian::fuzz
