#include "NumberCells.h"

namespace trevian::exchange {

namespace {

// The length of a space the cells may hold at the start of the text: ASCII space or tab, U+00A0,
// U+2009 or U+202F; 0 for anything else.
std::size_t SpaceAt(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (text[0] == ' ' || text[0] == '\t') {
        return 1;
    }
    if (text.starts_with("\xC2\xA0")) {
        return 2;
    }
    if (text.starts_with("\xE2\x80\xAF") || text.starts_with("\xE2\x80\x89")) {
        return 3;
    }
    return 0;
}

std::size_t SpaceBefore(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    if (text.back() == ' ' || text.back() == '\t') {
        return 1;
    }
    if (text.ends_with("\xC2\xA0")) {
        return 2;
    }
    if (text.ends_with("\xE2\x80\xAF") || text.ends_with("\xE2\x80\x89")) {
        return 3;
    }
    return 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks the number grammar once; with out set, writes the canonical text as it goes.
bool Scan(std::string_view cell, char decimalMark, std::string* out) {
    std::string_view text = TrimCell(cell);
    if (text.empty()) {
        return false;
    }
    if (text[0] == '-' || text[0] == '+') {
        if (out && text[0] == '-') {
            out->push_back('-');
        }
        text.remove_prefix(1);
    } else if (text.starts_with("\xE2\x88\x92")) {
        if (out) {
            out->push_back('-');
        }
        text.remove_prefix(3);
    }
    std::size_t digits = 0;
    std::size_t groupLength = 0;
    bool grouped = false;
    while (!text.empty()) {
        if (IsDigit(text[0])) {
            if (out) {
                out->push_back(text[0]);
            }
            ++digits;
            ++groupLength;
            if (grouped && groupLength > 3) {
                return false;
            }
            text.remove_prefix(1);
            continue;
        }
        const std::size_t space = SpaceAt(text);
        if (space == 0) {
            break;
        }
        // A group separator follows one to three digits, or a whole group of three.
        if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3)) {
            return false;
        }
        grouped = true;
        groupLength = 0;
        text.remove_prefix(space);
    }
    if (grouped && groupLength != 3) {
        return false;
    }
    if (!text.empty() && text[0] == decimalMark) {
        text.remove_prefix(1);
        std::size_t fraction = 0;
        while (fraction < text.size() && IsDigit(text[fraction])) {
            ++fraction;
        }
        if (out && fraction > 0) {
            out->push_back('.');
            out->append(text.substr(0, fraction));
        }
        digits += fraction;
        text.remove_prefix(fraction);
    }
    if (digits == 0) {
        return false;
    }
    if (!text.empty() && (text[0] == 'e' || text[0] == 'E')) {
        std::size_t i = 1;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i == exponentStart) {
            return false;
        }
        if (out) {
            out->append(text.substr(0, i));
        }
        text.remove_prefix(i);
    }
    return text.empty();
}

} // namespace

std::string_view TrimCell(std::string_view cell) {
    while (const std::size_t n = SpaceAt(cell)) {
        cell.remove_prefix(n);
    }
    while (const std::size_t n = SpaceBefore(cell)) {
        cell.remove_suffix(n);
    }
    return cell;
}

std::optional<std::string> CanonicalNumber(std::string_view cell, char decimalMark) {
    std::string out;
    if (!Scan(cell, decimalMark, &out)) {
        return std::nullopt;
    }
    return out;
}

bool IsNumberCell(std::string_view cell, char decimalMark) {
    return Scan(cell, decimalMark, nullptr);
}

std::optional<std::int32_t> CanonicalYear(std::string_view cell) {
    const std::string_view text = TrimCell(cell);
    if (text.size() != 4 || text[0] == '0') {
        return std::nullopt;
    }
    std::int32_t year = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        year = year * 10 + (c - '0');
    }
    return year;
}

} // namespace trevian::exchange
