#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace trevian::fuzz {

// What an integer text must give, worked out from the grammar of integer entries alone: the value,
// or nullopt when the text must be refused.
std::optional<std::int32_t> ExpectedInteger(std::string_view text);

} // namespace trevian::fuzz
