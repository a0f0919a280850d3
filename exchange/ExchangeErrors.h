#pragma once

#include "errors/Exceptions.h"

#include <cstdint>
#include <string>

namespace trevian::exchange {

// Input that cannot be read as a table: not text, too large, malformed, or a series with gaps.
// The message is whole (it names the line where there is one); the line and the column (1-based
// bytes, 0 when not known) are also kept apart for callers that show them their own way.
class EInputError : public Exception {
public:
    explicit EInputError(std::string message, std::uint64_t line = 0, std::uint64_t column = 0)
        : Exception(std::move(message)), line_(line), column_(column) {}
    std::uint64_t Line() const noexcept { return line_; }
    std::uint64_t Column() const noexcept { return column_; }

private:
    std::uint64_t line_;
    std::uint64_t column_;
};

// A file that could not be written; the target is left as it was.
class EOutputError : public Exception {
public:
    explicit EOutputError(std::string message, std::string reason = {})
        : Exception(std::move(message)), reason_(std::move(reason)) {}
    // The cause alone ("на диске нет места"), for a caller that names the file its own way;
    // empty when the message has no separate cause.
    const std::string& Reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

} // namespace trevian::exchange
