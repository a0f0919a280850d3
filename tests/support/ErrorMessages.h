#pragma once

#include <string>
#include <string_view>

// The messages of the conversion errors, as the number texts raise them and the error box shows
// them without its full stop.
namespace trevian::messages {

inline std::string NotAnInteger(std::string_view text) {
    std::string message = "'";
    message.append(text).append("' is not a valid integer value");
    return message;
}

inline std::string NotAReal(std::string_view text) {
    std::string message = "'";
    message.append(text).append("' is not a valid floating point value");
    return message;
}

} // namespace trevian::messages
