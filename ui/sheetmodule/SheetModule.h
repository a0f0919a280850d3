#pragma once

#include <string>

#include "SeriesTable.h"

// The spreadsheet reader, built as a module of its own and loaded on first use, so that the zip
// and XML code (and the libraries behind it) cost the program's start-up nothing.

// The name the program looks the entry up by.
inline constexpr char kSheetModuleEntry[] = "trevian_series_from_file";

// The series in a file, as trevian::exchange::SeriesFromFile reads it. Returns false with the
// message set when the file cannot be read; nothing leaves the module as an exception.
using SheetModuleEntry = bool (*)(const char* path, trevian::exchange::SeriesTable* table,
                                  std::string* message) noexcept;
