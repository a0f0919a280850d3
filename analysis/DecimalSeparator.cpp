/*
 * Accepts a separator text only when it is exactly one well-formed UTF-8 character. The
 * constructor and DecimalSeparatorFrom apply the same check and differ on failure: the first
 * throws, the second falls back to the default point.
 */
#include "analysis/DecimalSeparator.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace trevian {

namespace {

// True when text is the UTF-8 encoding of exactly one code point (shortest form, no surrogate).
bool IsOneUtf8Character(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    if (lead < 0x80) {
        length = 1;
        codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return false;
    }
    // The lead byte fixes the length, so ",," is refused here, and the loop below stays inside the
    // text.
    if (text.size() != length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The smallest code point for each length, indexed by that length. It refuses overlong forms:
    // C0 AF decodes to 0x2F, below the 0x80 that two bytes require.
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= shortest[length] && codePoint <= 0x10FFFF &&
           (codePoint < 0xD800 || codePoint > 0xDFFF);
}

} // namespace

DecimalSeparator::DecimalSeparator(std::string_view text) {
    if (!IsOneUtf8Character(text)) {
        throw std::invalid_argument("not one character: \"" + std::string(text) + "\"");
    }
    // The check above limits the text to four bytes, which is the capacity of bytes_.
    std::copy(text.begin(), text.end(), bytes_);
    size_ = text.size();
}

DecimalSeparator DecimalSeparatorFrom(std::string_view candidate) {
    return IsOneUtf8Character(candidate) ? DecimalSeparator(candidate) : DecimalSeparator();
}

} // namespace trevian
