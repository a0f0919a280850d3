#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trevian::fuzz {

// The first input byte picks the decimal separator, so one corpus covers "." (a leading '0' in the
// seed files), "," ('1') and a two-byte one ('2'); the rest of the input is the text or the value.
struct FuzzInput {
    std::string_view separator;
    std::string_view rest;
};
FuzzInput SplitInput(const std::uint8_t* data, std::size_t size);

// Shows a text with every byte outside printable ASCII escaped, for failure reports.
std::string Escaped(std::string_view text);

// A failed check reports what was expected and aborts, which libFuzzer records as a crash with
// the input that caused it.
void Require(bool condition, std::string_view what, std::string_view input,
             std::string_view detail = {});

} // namespace trevian::fuzz
