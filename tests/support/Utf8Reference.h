#pragma once

#include <cstddef>
#include <string_view>

namespace trevian::testing {

// The offset of the first byte that starts no well-formed sequence of RFC 3629's table, or npos:
// UTF-8 read the plain way, a byte at a time, to judge the program's fast scans.
inline std::size_t PlainFirstInvalidUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        std::size_t length = 1;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = byte(i + k);
            if (k == 1 ? next < low || next > high : next < 0x80 || next > 0xBF) {
                return i;
            }
        }
        i += length;
    }
    return std::string_view::npos;
}

} // namespace trevian::testing
