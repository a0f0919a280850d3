#include "exchange/Dialect.h"
#include "exchange/ExchangeErrors.h"
#include "fuzz/FuzzSupport.h"
#include "exchange/SeriesTable.h"
#include "exchange/sheets/SheetReader.h"

#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

using namespace trevian::exchange;
using trevian::fuzz::Require;

namespace {

constexpr std::string_view kWorkbook =
    "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
constexpr std::string_view kRelations =
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>";

// A stored (uncompressed) archive of the given parts, made in memory. Mutations of a whole
// archive rarely get past its checksums; mutations of a bare part reach the XML and the bounds.
std::string Archive(std::initializer_list<std::pair<const char*, std::string_view>> parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(memory);
    zip_t* zip = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    for (const auto& [name, content] : parts) {
        zip_source_t* part = zip_source_buffer(zip, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name, part, ZIP_FL_OVERWRITE);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(zip);
    std::string bytes;
    if (zip_source_open(memory) == 0) {
        char chunk[1 << 16];
        for (zip_int64_t n; (n = zip_source_read(memory, chunk, sizeof chunk)) > 0;) {
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        zip_source_close(memory);
    }
    zip_source_free(memory);
    zip_error_fini(&error);
    return bytes;
}

// A whole archive as it is; otherwise the first byte picks the kind of part the rest is: even for
// an ODS content.xml, odd for an XLSX sheet with its shared strings after the first zero byte.
std::string Book(std::string_view input) {
    if (input.starts_with("PK") || input.empty()) {
        return std::string(input);
    }
    const bool ods = static_cast<unsigned char>(input[0]) % 2 == 0;
    const std::string_view rest = input.substr(1);
    if (ods) {
        return Archive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                        {"content.xml", rest}});
    }
    const std::size_t zero = rest.find('\0');
    const std::string_view sheet = rest.substr(0, zero);
    const std::string_view shared =
        zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    return Archive({{"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kRelations},
                    {"xl/worksheets/sheet1.xml", sheet},
                    {"xl/sharedStrings.xml", shared}});
}

// Two Latin words in a row, as in "Premature end of document": the program's messages name parts
// and formats in Latin letters, but never say anything in English.
bool HasEnglishWords(std::string_view message) {
    bool previous = false;
    for (std::size_t start = 0; start <= message.size();) {
        const std::size_t space = std::min(message.find(' ', start), message.size());
        std::string_view word = message.substr(start, space - start);
        while (!word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == ':')) {
            word.remove_suffix(1);
        }
        const bool latin = word.size() >= 2 && std::all_of(word.begin(), word.end(), [](char ch) {
                               return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                                      ch == '\'';
                           });
        if (latin && previous) {
            return true;
        }
        previous = latin;
        start = space + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string book = Book(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view bytes(book);
    try {
        CellGrid grid = ReadFirstSheet(bytes);
        std::size_t cells = 0;
        std::size_t text = 0;
        for (const auto& row : grid.rows) {
            cells += row.size();
            for (const std::string& cell : row) {
                text += cell.size();
            }
        }
        Require(cells <= kMaxSeriesCells, "a sheet past the cell bound", bytes);
        Require(text <= kMaxSheetTextBytes, "a sheet past the text bound", bytes);
        Require(grid.rows.size() == grid.lines.size(), "rows without their numbers", bytes);
        const char mark = DecimalMarkOf(grid.rows);
        SeriesFromGrid(std::move(grid), mark, false);
    } catch (const EInputError& error) {
        Require(!error.Message().empty(), "a refusal without a message", bytes);
        // Every refusal is the program's own Russian: Qt's and libzip's texts stay inside.
        Require(!HasEnglishWords(error.Message()), "a library's English message", bytes);
    }
    return 0;
}
