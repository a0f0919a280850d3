/*
 * Builds CSV or TSV records from rows of cells and writes them to a file through AtomicFile. The
 * row functions put separators between fields and pass each field to AppendAnyField, which picks
 * quoting or escaping by options.tsv. Both ways search with FindAnyOf4 first, so stretches of
 * plain text are copied whole. AppendRow and AppendTextRow leave the line break to their caller;
 * WriteRow and AppendClipboardRow add it.
 */
#include "exchange/CsvWriter.h"

#include <cstdint>
#include <cstring>

namespace trevian::exchange {

namespace {

// The place of the first of four bytes in `text` from `from` on, or its size: eight bytes a step,
// a word of them compared with each of the four at once (a byte of x is zero exactly when
// (x - 0x01…01) & ~x has its top bit), then the word that holds one byte by byte.
std::size_t FindAnyOf4(std::string_view text, std::size_t from, char a, char b, char c, char d) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Multiplying by ones repeats the byte in all eight places: ',' (0x2C) becomes
    // 0x2C2C2C2C2C2C2C2C. XOR with that turns each equal byte of the word into zero. The cast
    // keeps a negative char from being sign-extended.
    const auto spread = [](char byte) { return ones * static_cast<unsigned char>(byte); };
    const std::uint64_t wa = spread(a), wb = spread(b), wc = spread(c), wd = spread(d);
    const auto hasZero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const char* const data = text.data();
    std::size_t i = from;
    // The bound keeps the eight-byte read inside the text; memcpy allows it at any alignment.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        if ((hasZero(word ^ wa) | hasZero(word ^ wb) | hasZero(word ^ wc) | hasZero(word ^ wd)) !=
            0) {
            // Leaves i at the start of the word. A borrow in hasZero can also flag a byte above a
            // real zero, so the mask tells only that there is a match, and the loop below finds
            // where.
            break;
        }
    }
    for (; i < text.size(); ++i) {
        const char byte = data[i];
        if (byte == a || byte == b || byte == c || byte == d) {
            return i;
        }
    }
    return text.size();
}

// An empty field is written as nothing, without quotes. A field a"b becomes "a""b".
void AppendField(std::string& out, std::string_view text, char separator) {
    if (FindAnyOf4(text, 0, '"', '\r', '\n', separator) == text.size()) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// Escapes the tab whatever options.separator is, so it belongs with a tab separator, as
// CsvOptions::Tsv sets.
void AppendTsvField(std::string& out, std::string_view text) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = FindAnyOf4(text, from, '\t', '\n', '\r', '\\');
        out.append(text.substr(from, at - from));
        if (at == text.size()) {
            return;
        }
        switch (text[at]) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        // Only the backslash is left of the four bytes searched for.
        default:
            out += "\\\\";
        }
        // When the escaped byte was the last, from equals the size; the next search then returns
        // the size and an empty piece ends the loop.
        from = at + 1;
    }
}

void AppendAnyField(std::string& out, std::string_view text, const CsvOptions& options) {
    if (options.tsv) {
        AppendTsvField(out, text);
    } else {
        AppendField(out, text, options.separator);
    }
}

} // namespace

CsvWriter::CsvWriter(std::filesystem::path target, CsvOptions options)
    : file_(std::move(target)), options_(options) {
    // The mark must precede every row, so it is written here, once.
    if (options_.bom) {
        file_.Write(kUtf8ByteOrderMark);
    }
}

// Appends to out without clearing it, so a caller can gather several records in one string.
void CsvWriter::AppendRow(std::string& out, std::span<const Cell> cells,
                          const CsvOptions& options) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out.push_back(options.separator);
        }
        if (const auto* text = std::get_if<std::string_view>(&cells[i])) {
            AppendAnyField(out, *text, options);
        } else {
            // Numbers go through the same quoting as text: if the decimal mark is also the
            // separator, a number holding it is quoted and stays one field.
            AppendAnyField(out, NumberText(std::get<double>(cells[i]), options.decimalMark),
                           options);
        }
    }
}

void CsvWriter::AppendTextRow(std::string& out, std::span<const std::string_view> cells,
                              const CsvOptions& options) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out.push_back(options.separator);
        }
        AppendAnyField(out, cells[i], options);
    }
}

void AppendClipboardRow(std::string& out, std::span<const Cell> cells) {
    // With tsv off, a tab inside a cell leads to quotes rather than a backslash escape.
    CsvWriter::AppendRow(out, cells, CsvOptions{'\t', '.', false, false});
    out.push_back('\n');
}

void CsvWriter::WriteRow(std::span<const Cell> cells) {
    // line_ is a member so that its storage can serve row after row; clearing it drops the
    // previous record.
    line_.clear();
    AppendRow(line_, cells, options_);
    line_.push_back('\n');
    file_.Write(line_);
}

} // namespace trevian::exchange
