/*
 * Decides from a header cell whether a column holds a rate, counts of cases or a population, and
 * computes the text of a rate from a count and a population. RoleOfHeader folds the header with
 * FoldName and searches it for stems, so a stem can match only if it is written as FoldName leaves
 * text: lower case, with е for ё. RateOfCells parses both cells through CountValue and calls
 * RateText only once the values are known to give a finite rate. The functions share no state
 * beyond the constant stem tables.
 */
#include "exchange/ColumnNames.h"

#include "exchange/NumberCells.h"

#include <array>
#include <charconv>
#include <span>
#include <cmath>

namespace trevian::exchange {

namespace {

// Matches anywhere in the text, not only at the start of a word, so a short stem also matches
// inside longer words.
bool HasAny(std::string_view folded, std::span<const std::string_view> stems) {
    for (const std::string_view stem : stems) {
        if (folded.find(stem) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Parts of words, so that the forms of a word and the short forms of reports match alike.
constexpr std::array kPopulationStems = {
    std::string_view("населен"), std::string_view("численност"), std::string_view("population")};
constexpr std::array kCasesStems = {std::string_view("случа"), std::string_view("cases"),
                                    std::string_view("абс")};
// A rate said outright; "заболеваемость" alone names a rate too, but "заболеваемость, абс."
// (a header cell merged over two columns) names the counts.
constexpr std::array kRateStems = {
    std::string_view("на 100"),  std::string_view("100 тыс"),   std::string_view("показател"),
    std::string_view("значени"), std::string_view("частот"),    std::string_view("value"),
    std::string_view("rate"),    std::string_view("incidence"), std::string_view("per 100")};
// Kept apart from kRateStems so that RoleOfHeader can try the case stems in between.
constexpr std::array kIncidenceStems = {std::string_view("заболеваем")};

} // namespace

// Each branch writes as many bytes as it reads, so the reserved size is enough.
std::string FoldName(std::string_view cell) {
    const std::string_view text = TrimCell(cell);
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            folded += static_cast<char>(c - 'A' + 'a');
            continue;
        }
        // The bound on i lets a lead byte cut off at the end of the text fall through and be
        // copied as it is.
        if ((c == 0xD0 || c == 0xD1) && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // Ё and ё read as е, so "заболеваемость" matches however it was typed.
            if ((c == 0xD0 && next == 0x81) || (c == 0xD1 && next == 0x91)) {
                folded += "\xD0\xB5";
                ++i;
                continue;
            }
            // А to П keep their lead byte: А is D0 90 and becomes D0 B0.
            if (c == 0xD0 && next >= 0x90 && next <= 0x9F) {
                folded += '\xD0';
                folded += static_cast<char>(next + 0x20);
                ++i;
                continue;
            }
            // Р to Я change lead byte, since their lower case lies in the D1 block: Р is D0 A0 and
            // becomes D1 80.
            if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) {
                folded += '\xD1';
                folded += static_cast<char>(next - 0x20);
                ++i;
                continue;
            }
        }
        folded += static_cast<char>(c);
    }
    return folded;
}

ColumnRole RoleOfHeader(std::string_view header) {
    const std::string folded = FoldName(header);
    // The population first: "численность" is no rate, and a rate's header may name the people.
    if (HasAny(folded, kPopulationStems) && !HasAny(folded, kRateStems) &&
        !HasAny(folded, kIncidenceStems)) {
        return ColumnRole::Population;
    }
    // Rates come before cases, so "Число случаев на 100 тыс." is a rate although it holds "случа".
    if (HasAny(folded, kRateStems)) {
        return ColumnRole::Rate;
    }
    if (HasAny(folded, kCasesStems)) {
        return ColumnRole::Cases;
    }
    // Reached only when no count word was found, so "заболеваемость" alone means a rate.
    return HasAny(folded, kIncidenceStems) ? ColumnRole::Rate : ColumnRole::None;
}

std::optional<double> CountValue(std::string_view cell, char decimalMark) {
    const std::optional<std::string> canonical = CanonicalNumber(cell, decimalMark);
    if (!canonical) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = canonical->data() + canonical->size();
    const auto [ptr, error] = std::from_chars(canonical->data(), end, value);
    // A number must take up the whole text, so a partly read one is refused, as is one out of
    // range. from_chars also accepts "inf" and "nan", hence the test for a finite value.
    if (error != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Checks nothing itself: the caller must rule out a zero population. For 5 cases among 200000
// people, per 100000, the rate is about 2.5.
std::string RateText(double cases, double population, double per) {
    const double rate = cases / population * per;
    // 17 digits with sign, point, leading zeros and exponent fit well within 40 characters, so
    // result.ec is not looked at.
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rate, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::optional<std::string> RateOfCells(std::string_view cases, std::string_view population,
                                       char decimalMark, double per) {
    const std::optional<double> count = CountValue(cases, decimalMark);
    const std::optional<double> people = CountValue(population, decimalMark);
    // The optionals are tested before they are read. The last test repeats RateText's expression
    // in the same order, so it catches an overflow caused by a tiny population; a count of zero
    // passes.
    if (!count || *count < 0 || !people || !(*people > 0) ||
        !std::isfinite(*count / *people * per)) {
        return std::nullopt;
    }
    return RateText(*count, *people, per);
}

} // namespace trevian::exchange
