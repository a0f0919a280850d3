#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevian::exchange {

// Text as it came from a file or the clipboard, in UTF-8: a byte-order mark is dropped, UTF-16
// (as DetectUtf16 finds it) is converted, text that ReadsAsUtf8 stays as it is once RequireUtf8
// has checked it, anything else is read as Windows-1251. Throws EInputError for data that is not
// text (control characters such as NUL) and for UTF-8 with a byte that is not.
std::string ToUtf8(std::string_view bytes);

// UTF-16 text, and the length of its byte-order mark (2, or 0 when it has none).
struct Utf16Form {
    bool littleEndian = true;
    std::size_t markLength = 0;
};

// UTF-16 by its byte-order mark, or, without one, text that cannot be 8-bit text (it has NUL or
// other control bytes) whose first code units are, in one byte order, nearly all letters, digits
// and punctuation of the alphabets the program's users write.
std::optional<Utf16Form> DetectUtf16(std::string_view bytes);

// UTF-16 converted to UTF-8 block by block, as a file is read: a sequence cut at the end of one
// block is completed by the next.
class Utf16Decoder {
public:
    explicit Utf16Decoder(bool littleEndian);
    ~Utf16Decoder();
    Utf16Decoder(const Utf16Decoder&) = delete;
    Utf16Decoder& operator=(const Utf16Decoder&) = delete;

    // Appends the UTF-8 of the bytes to out; with `last`, a sequence left cut is an error. Throws
    // EInputError naming the line of a sequence UTF-16 does not have.
    void Append(std::string_view bytes, std::string& out, bool last);

private:
    void* handle_;
    std::string pending_;
    std::uint64_t lines_ = 0;
};

// Whether text with bytes outside ASCII is meant as UTF-8: when its valid multi-byte sequences
// outnumber the bytes that fit none. A UTF-8 file with a few bad bytes is then UTF-8 with errors,
// while in Windows-1251 text (where most letters pair up as no UTF-8 sequence does) a valid pair
// is a rare accident. ASCII reads as UTF-8.
bool ReadsAsUtf8(std::string_view bytes);

// Throws EInputError naming the line, the column (in bytes) and the value of the first byte that
// is not part of a valid UTF-8 sequence; firstLine numbers the lines.
void RequireUtf8(std::string_view bytes, std::uint64_t firstLine = 1);

bool IsValidUtf8(std::string_view bytes);
// The offset of the first byte that is not part of a valid UTF-8 sequence, or npos.
std::size_t FirstInvalidUtf8(std::string_view bytes);

// The length of a UTF-8 byte-order mark at the start of the bytes: 3 or 0.
std::size_t Utf8BomLength(std::string_view bytes);

// Appends the Windows-1251 bytes as UTF-8. Throws EInputError for the one byte the code page
// leaves undefined; firstLine numbers the lines of the message.
void AppendCp1251AsUtf8(std::string_view bytes, std::string& out, std::uint64_t firstLine = 1);

// What a workbook is called when the bytes start as one does (a zip archive for XLSX and ODS,
// an OLE compound file for the old XLS), or empty: such files are not text, and a control
// character's code would not tell the user why.
std::string_view WorkbookKind(std::string_view bytes);

// Throws EInputError naming the line of the first control character other than a tab, a line
// break, a vertical tab or a form feed.
void RequireText(std::string_view bytes, std::uint64_t firstLine = 1);

// RequireText and then RequireUtf8, with their errors, in one scan of text that passes both.
void RequireUtf8Text(std::string_view bytes, std::uint64_t firstLine = 1);

} // namespace trevian::exchange
