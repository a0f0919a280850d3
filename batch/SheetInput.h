#pragma once

#include <string>
#include <string_view>

namespace trevian::batch {

// The first sheet of an XLSX or ODS workbook as CSV text, read by the data window's spreadsheet
// module (loaded now, so that a text input maps none of it): one line a sheet row, rows the sheet
// left empty as empty lines, so that messages name the sheet's rows; a line break inside a cell
// becomes a space. Throws exchange::EInputError with the module's message when the book cannot
// be read, or when the module cannot be loaded.
std::string WorkbookAsCsv(std::string_view bytes);

// True when this program was built with the module beside it.
bool CanReadWorkbooks();

} // namespace trevian::batch
