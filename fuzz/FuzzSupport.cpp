/*
 * Splits a fuzzer's input into a separator and a payload, and reports failed checks. The payload
 * is a view into the caller's buffer, so that buffer must outlive it. Require escapes the input
 * before printing it, then aborts the process.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace trevian::fuzz {

namespace {

FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
    static constexpr std::string_view separators[] = {".", ",", "\xD9\xAB"};
    if (size == 0) {
        return {separators[0], {}};
    }
    return {separators[data[0] % 3],
            std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)};
}

} // namespace

FuzzInput TakeInput(const std::uint8_t* data, std::size_t size) {
    return SplitInput(data, size);
}

std::string Escaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslash and quote are escaped too, so a literal backslash in the input cannot be
        // mistaken for the start of an escape.
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"') {
            result += c;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
            result += buffer;
        }
    }
    return result;
}

void Require(bool condition, std::string_view what, std::string_view input,
             std::string_view detail) {
    if (condition) {
        return;
    }
    // The precision bounds the read, since a string_view need not end in a terminator.
    std::fprintf(stderr, "CHECK FAILED: %.*s\n  input: \"%s\"\n", static_cast<int>(what.size()),
                 what.data(), Escaped(input).c_str());
    if (!detail.empty()) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    }
    std::abort();
}

} // namespace trevian::fuzz
