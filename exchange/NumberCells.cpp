/*
 * Decides whether a cell holds a number, rewrites it in one plain form, and describes the
 * character that keeps it from being one. Scan is the single grammar behind CanonicalNumber and
 * IsNumberCell, so the two agree on what a number is. StrayCharacter does not run Scan: it checks
 * characters one by one against the set in MayBeInNumber and leaves their order aside. Numbers,
 * years and stray characters all start from TrimCell.
 */
#include "exchange/NumberCells.h"

#include <utility>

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

// SpaceAt mirrored for the end of the text; the two must know the same spaces. In valid UTF-8 the
// bytes C2 and E2 only start a character, so a match here is a whole space and not the tail of
// another character.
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
    // After trimming, a space met below stands inside the number. On false, out may hold part of a
    // number, so the caller must drop it.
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
    // Digits since the last separator. Without separators the count may grow freely: "1234567"
    // passes, while "1234 567" fails at the space with a count of 4.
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
    // The last group must be whole too: "1 234" passes, "1 23" fails here, and so does "1 234 ,5",
    // where the space set groupLength back to 0.
    if (grouped && groupLength != 3) {
        return false;
    }
    if (!text.empty() && text[0] == decimalMark) {
        text.remove_prefix(1);
        std::size_t fraction = 0;
        while (fraction < text.size() && IsDigit(text[fraction])) {
            ++fraction;
        }
        // A mark with no digits after it is dropped, so "5," gives "5"; no zero is added in front,
        // so ",5" gives ".5".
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
    // Leftover characters refuse the cell: with ',' as the mark, "1.5" stops at the point.
    return text.empty();
}

// The code point at the start of UTF-8 text and its length in bytes; a byte that does not start
// a character counts as one of its own.
std::pair<char32_t, std::size_t> CodePointAt(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A sequence cut off by the end of the text counts as a single byte, so the caller does not
    // step past the end.
    if (length > text.size()) {
        length = 1;
    }
    // The mask leaves the lead byte's payload bits. For D0 97 the length is 2 and the mask 0x1F,
    // which gives 0x10; then 0x10 << 6 | 0x17 is 0x417, the letter З.
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return {lead, 1};
        }
        point = (point << 6) | (next & 0x3F);
    }
    return {point, length};
}

// Both '.' and ',' pass, whatever the decimal mark. A character newly accepted by Scan must be
// added here too, or StrayCharacter would blame it.
bool MayBeInNumber(char32_t point) {
    return (point >= '0' && point <= '9') || point == '+' || point == '-' || point == '.' ||
           point == ',' || point == 'e' || point == 'E' || point == ' ' || point == '\t' ||
           point == 0x00A0 || point == 0x2009 || point == 0x202F || point == 0x2212;
}

} // namespace

std::string StrayCharacter(std::string_view cell) {
    std::string_view text = TrimCell(cell);
    std::size_t place = 1;
    while (!text.empty()) {
        const auto [point, length] = CodePointAt(text);
        if (!MayBeInNumber(point)) {
            const std::string character(text.substr(0, length));
            std::string kind;
            if ((point >= 'A' && point <= 'Z') || (point >= 'a' && point <= 'z')) {
                kind = " (латинская буква " + character + ")";
            } else if (point >= 0x0400 && point <= 0x04FF) {
                kind = " (кириллическая буква " + character + ")";
            } else if (point < 0x20 || point == 0x7F) {
                kind = " (управляющий символ с кодом " + std::to_string(point) + ")";
            }
            // The raw control byte stays out of the message; its code in kind names it.
            const std::string shown = point < 0x20 || point == 0x7F ? std::string("?") : character;
            return "«" + shown + "»" + kind + " на " + std::to_string(place) + "-м месте";
        }
        text.remove_prefix(length);
        ++place;
    }
    return {};
}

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
    // The size is in bytes, and refusing a leading zero sets the lower bound at 1000. A sign fails
    // the digit test below.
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
