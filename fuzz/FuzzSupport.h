#pragma once

#include "errors/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevian::fuzz {

// The first input byte picks the decimal separator, so one corpus covers "." (a leading '0' in the
// seed files), "," ('1') and a two-byte one ('2'); the rest of the input is the text or the value.
struct FuzzInput {
    std::string_view separator;
    std::string_view rest;
};
// Splits the input into the separator the conversions are to use and the text or value.
FuzzInput TakeInput(const std::uint8_t* data, std::size_t size);

// A parser's answer to a text: the value, or the message it was refused with.
template <class Value> struct ParseOutcome {
    std::optional<Value> value;
    std::optional<std::string> refusal;
};

template <class Parse> auto Attempt(Parse parse, std::string_view text) {
    ParseOutcome<decltype(parse(text))> outcome;
    try {
        outcome.value = parse(text);
    } catch (const EConvertError& error) {
        outcome.refusal = error.Message();
    }
    return outcome;
}

// Shows a text with every byte outside printable ASCII escaped, for failure reports.
std::string Escaped(std::string_view text);

// A failed check reports what was expected and aborts, which libFuzzer records as a crash with
// the input that caused it.
void Require(bool condition, std::string_view what, std::string_view input,
             std::string_view detail = {});

} // namespace trevian::fuzz
