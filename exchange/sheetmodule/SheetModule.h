#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "exchange/SeriesTable.h"

// The spreadsheet reader, built as a module of its own and loaded on first use, so that the zip
// and XML code (and the libraries behind it) cost the program's start-up nothing.

// The name the program looks the entry up by.
inline constexpr char kSheetModuleEntry[] = "trevian_series_from_bytes";

// The series in the bytes of the file named path, as trevian::exchange::SeriesFromFileBytes reads
// them; stop, when true, ends the reading soon after. Returns false with the message set when the
// file cannot be read (or the reading was stopped); nothing leaves the module as an exception.
using SheetModuleEntry = bool (*)(const char* path, const char* bytes, std::size_t size,
                                  const std::atomic<bool>* stop,
                                  trevian::exchange::SeriesTable* table,
                                  std::string* message) noexcept;

// The cells of the first sheet, as trevian::exchange::ReadFirstSheet reads them, for a program
// that reads tables of many series (the batch); the same bounds hold.
inline constexpr char kSheetCellsEntry[] = "trevian_sheet_cells";
using SheetCellsEntry = bool (*)(const char* bytes, std::size_t size, const std::atomic<bool>* stop,
                                 trevian::exchange::CellGrid* grid, std::string* message) noexcept;
