#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trevian::exchange {

// Text as it came from a file or the clipboard, in UTF-8: a byte-order mark is dropped, valid
// UTF-8 stays as it is, UTF-16 with a byte-order mark is converted, anything else is read as
// Windows-1251. Throws EInputError for data that is not text (control characters such as NUL).
std::string ToUtf8(std::string_view bytes);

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

} // namespace trevian::exchange
