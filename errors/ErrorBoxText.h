#pragma once

#include <string>
#include <string_view>

namespace trevian {

// A message as the error box shows it: a full stop added when its last character sorts after "."
// by code unit. For UTF-8 that is its last byte, unsigned, which gives the same answer as the
// box's UTF-16 comparison: every non-ASCII character ends in a unit above ".".
inline std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text.push_back('.');
    }
    return text;
}

} // namespace trevian
