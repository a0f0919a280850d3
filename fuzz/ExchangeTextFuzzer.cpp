#include "exchange/ChunkedInput.h"
#include "exchange/Dialect.h"
#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "fuzz/FuzzSupport.h"
#include "exchange/NumberCells.h"
#include "exchange/RecordReader.h"
#include "exchange/SeriesTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace trevian::exchange;
using trevian::fuzz::Require;

namespace {

using Records = std::vector<std::vector<std::string>>;

// Small bounds, so that the fuzzer reaches them.
constexpr ReaderLimits kLimits{512, 64};

std::optional<Records> ReadAll(std::string_view text, const Dialect& dialect) {
    Records records;
    try {
        RecordReader reader(text, dialect, 1, kLimits);
        while (reader.Next()) {
            auto& record = records.emplace_back();
            for (const Field& field : reader.Fields()) {
                Require(field.Column() >= 1 && field.line >= reader.Line(),
                        "field placed before its record", text);
                record.emplace_back(field.text);
            }
            Require(!record.empty() && record.size() <= kLimits.maxFields, "record size", text);
        }
    } catch (const EInputError&) {
        return std::nullopt;
    }
    return records;
}

// A block cut where LastRecordEnd says a record ends reads as the same records as the whole, so
// the chunked input hands out blocks that parse alike on any thread.
void CheckBoundaries(std::string_view text, const Dialect& dialect, std::size_t cut) {
    const std::optional<Records> whole = ReadAll(text, dialect);
    if (!whole) {
        return;
    }
    const std::size_t end = LastRecordEnd(text.substr(0, cut), dialect, false);
    Require(end <= cut, "record end past the block", text);
    if (end == 0) {
        return;
    }
    std::optional<Records> parts = ReadAll(text.substr(0, end), dialect);
    const std::optional<Records> rest = ReadAll(text.substr(end), dialect);
    Require(parts && rest, "a block of whole records does not read", text);
    parts->insert(parts->end(), rest->begin(), rest->end());
    Require(*parts == *whole, "the blocks read otherwise than the whole text", text,
            "cut at " + std::to_string(end));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks where the block is cut; the rest is the text.
    const std::size_t cutByte = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    try {
        text = ToUtf8(bytes);
    } catch (const EInputError&) {
        return 0;
    }
    Require(IsValidUtf8(text), "ToUtf8 gave text that is not UTF-8", bytes);
    const Dialect dialect = DetectDialect(text);
    CheckBoundaries(text, dialect, text.size() * cutByte / 255);

    try {
        const SeriesTable table = SeriesFromText(bytes);
        for (const SeriesCell& cell : table.values) {
            if (cell.numeric) {
                Require(CanonicalNumber(cell.text, '.') == cell.text,
                        "a numeric cell is not canonical", bytes, cell.text);
            } else {
                Require(TrimCell(cell.text) == cell.text, "a text cell is not trimmed", bytes,
                        cell.text);
            }
        }
        if (table.firstYear) {
            Require(*table.firstYear >= 1000 && *table.firstYear <= 9999, "first year out of range",
                    bytes);
        }
    } catch (const EInputError& error) {
        Require(!error.Message().empty(), "a refusal without a message", bytes);
    }
    return 0;
}
