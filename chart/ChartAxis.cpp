#include "chart/ChartAxis.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace trevian {

namespace {

// Beyond this a range cannot be spanned or stepped through in doubles without overflow.
constexpr double kValueLimit = 1e300;

// mantissa·10^exponent for an integer mantissa: dividing by an exact power of ten gives the
// double nearest the decimal, so the tick for 0.3 is 0.3 and not 3 · 0.1.
double Decimal(double mantissa, int exponent) {
    if (exponent >= 0) {
        return mantissa * std::pow(10.0, exponent);
    }
    return mantissa / std::pow(10.0, -exponent);
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

AxisScale NiceScale(double low, double high, int maxTicks, double minimumStep) {
    if (std::isnan(low) || std::isnan(high)) {
        low = 0.0;
        high = 1.0;
    }
    if (low > high) {
        std::swap(low, high);
    }
    low = std::clamp(low, -kValueLimit, kValueLimit);
    high = std::clamp(high, -kValueLimit, kValueLimit);
    // Three ticks always fit once the step reaches the span, which ends the search below.
    maxTicks = std::max(maxTicks, 3);
    if (!(high > low)) {
        const double pad = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
        low -= pad;
        high += pad;
        if (!(high > low)) {
            low -= 1.0;
            high += 1.0;
        }
    }

    const double span = high - low;
    const int firstExponent =
        std::clamp(static_cast<int>(std::floor(std::log10(span / maxTicks))), -300, 300);
    // Quotients such as 0.3 / 0.1 land a hair off the integer; a tick that close is on the value.
    constexpr double kSlack = 1e-9;
    constexpr std::array<int, 3> kMantissas{1, 2, 5};
    for (int exponent = firstExponent; exponent <= 301; ++exponent) {
        for (const int mantissa : kMantissas) {
            const double step = Decimal(mantissa, exponent);
            if (step < minimumStep) {
                continue;
            }
            const double first = std::floor(low / step + kSlack);
            const double last = std::ceil(high / step - kSlack);
            if (last - first + 1 > maxTicks) {
                continue;
            }
            AxisScale scale;
            scale.step = step;
            for (double k = first; k <= last; ++k) {
                // k·mantissa is +0 for k = 0, so no tick reads "-0".
                scale.ticks.push_back(Decimal(k * mantissa + 0.0, exponent));
            }
            scale.minimum = scale.ticks.front();
            scale.maximum = scale.ticks.back();
            return scale;
        }
    }
    return AxisScale{low, high, span, {low, high}};
}

QString FormatAxisValue(double value, const QLocale& locale) {
    if (!std::isfinite(value)) {
        return locale.toString(value);
    }
    // The shortest decimal that reads back as the value is what gets rounded, so that 1.0005
    // shows as 1.001 although its binary value lies a little below the half.
    std::array<char, 1024> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
                                      std::chars_format::fixed);
    const std::string text(buffer.data(), result.ptr);
    const std::size_t point = text.find('.');
    const std::string integerDigits = text.substr(0, point);
    const std::string fraction =
        point == std::string::npos ? std::string() : text.substr(point + 1);

    constexpr std::size_t kDecimals = 3;
    std::string digits =
        integerDigits + (fraction + std::string(kDecimals, '0')).substr(0, kDecimals);
    if (fraction.size() > kDecimals && fraction[kDecimals] >= '5') {
        IncrementDigits(digits);
    }
    std::string integerPart = digits.substr(0, digits.size() - kDecimals);
    std::string fractionPart = digits.substr(digits.size() - kDecimals);
    fractionPart.erase(fractionPart.find_last_not_of('0') + 1);
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));

    QString formatted;
    if (value < 0 && (integerPart != "0" || !fractionPart.empty())) {
        formatted += locale.negativeSign();
    }
    const QString group = locale.groupSeparator();
    for (std::size_t i = 0; i < integerPart.size(); ++i) {
        if (i > 0 && (integerPart.size() - i) % 3 == 0) {
            formatted += group;
        }
        formatted += QLatin1Char(integerPart[i]);
    }
    if (!fractionPart.empty()) {
        formatted += locale.decimalPoint();
        formatted +=
            QLatin1String(fractionPart.data(), static_cast<qsizetype>(fractionPart.size()));
    }
    return formatted;
}

int LabelStride(double pixelsPerPoint, double labelWidth, double gap) {
    constexpr int kLargest = std::numeric_limits<int>::max() / 10;
    const double needed = (labelWidth + gap) / pixelsPerPoint;
    if (!(needed < kLargest)) {
        return kLargest;
    }
    constexpr std::array<int, 3> kMantissas{1, 2, 5};
    for (int decade = 1;; decade *= 10) {
        for (const int mantissa : kMantissas) {
            if (mantissa * decade >= needed) {
                return mantissa * decade;
            }
        }
    }
}

} // namespace trevian
