#include "exchange/ChunkedInput.h"
#include "exchange/Dialect.h"
#include "exchange/Encoding.h"
#include "exchange/ExchangeErrors.h"
#include "fuzz/FuzzSupport.h"
#include "exchange/NumberCells.h"
#include "exchange/RecordReader.h"
#include "exchange/SeriesTable.h"
#include "tests/support/Utf8Reference.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace trevian::exchange;
using trevian::fuzz::Require;
using trevian::testing::PlainFirstInvalidUtf8;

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

// The one-scan check of a block against the plain reading: the first bad byte at the same place,
// and a text passed exactly when it has neither a bad byte nor a control character.
void CheckTextScan(std::string_view bytes) {
    const std::size_t invalid = PlainFirstInvalidUtf8(bytes);
    Require(FirstInvalidUtf8(bytes) == invalid, "the first byte that is not UTF-8 found elsewhere",
            bytes);
    bool control = false;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        control = control || (code < 0x20 && (code < '\t' || code > '\r'));
    }
    bool passes = true;
    try {
        RequireUtf8Text(bytes);
    } catch (const EInputError&) {
        passes = false;
    }
    Require(passes == (!control && invalid == std::string_view::npos),
            "the one-scan check judges the text otherwise", bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks where the block is cut; the rest is the text.
    const std::size_t cutByte = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckTextScan(bytes);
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
