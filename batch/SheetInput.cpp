/*
 * Turns the bytes of a workbook into CSV text through an entry point looked up in a shared library
 * at run time. The first WorkbookAsCsv call that succeeds in loading keeps the entry in a static
 * for later calls. The module fills a grid of rows with their sheet line numbers, and the CSV is
 * written from that grid. A failure to load or to read leaves as an EInputError.
 */
#include "batch/SheetInput.h"

#include <cstdio>

#include "BatchSheetModule.h"
#include "analysis/DynamicLibrary.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/sheetmodule/SheetModule.h"
#include "exchange/SystemFiles.h"

namespace trevian::batch {

namespace {

// Found as the windows find it: beside the installed program, or, for a program run from the
// build tree, where it was built; never on a search path.
SheetCellsEntry LoadEntry() {
    const std::string folder = RunningProgramFolder();
    std::string candidates[2] = {folder + "/" + kBatchSheetModuleInstalled, {}};
    // The slash added after the build tree's path keeps a sibling folder from matching:
    // "/b/tree2/bin" does not start with "/b/tree/".
    if (folder.starts_with(std::string(kBatchBuildTree) + "/")) {
        candidates[1] = kBatchSheetModuleBuilt;
    }
    // This text survives only if no candidate file exists. A file that exists but fails replaces
    // it, and a later missing candidate does not change it back.
    std::string problem = "файл модуля «" + candidates[0] + "» не найден";
    for (const std::string& candidate : candidates) {
        exchange::files::Status status;
        if (candidate.empty() ||
            !exchange::files::StatusOf(exchange::files::PathFromUtf8(candidate), status)) {
            continue;
        }
        // Never closed: the entry stays valid for the rest of the run.
        std::string reason;
        void* module = LoadSharedLibrary(candidate, reason);
        if (module == nullptr) {
            std::fprintf(stderr, "%s\n", reason.c_str());
            problem = "файл «" + candidate +
                      "» не загружается: нет одной из библиотек, которые ему нужны, или он "
                      "повреждён";
            continue;
        }
        if (void* entry = SharedLibrarySymbol(module, kSheetCellsEntry)) {
            return reinterpret_cast<SheetCellsEntry>(entry);
        }
        problem =
            "в файле «" + candidate + "» нет нужной точки входа: он от другой версии программы";
    }
    throw exchange::EInputError("Не удалось загрузить модуль чтения таблиц XLSX и ODS: " + problem);
}

void AppendCell(std::string& out, std::string_view cell) {
    // The test sees the cell before its line breaks are replaced, so "a\r\nb" comes out in quotes
    // with two spaces between the letters.
    const bool quoted = cell.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) {
        out += '"';
    }
    for (const char c : cell) {
        if (c == '"') {
            out += "\"\"";
        } else {
            out += c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    if (quoted) {
        out += '"';
    }
}

} // namespace

bool CanReadWorkbooks() {
    // Looks at the path set by the build and not at the disk, so true does not promise that the
    // module will load.
    return kBatchSheetModuleBuilt[0] != '\0';
}

std::string WorkbookAsCsv(std::string_view bytes) {
    // If LoadEntry throws, the static stays uninitialised and the next call tries the load again.
    static const SheetCellsEntry entry = LoadEntry();
    exchange::CellGrid grid;
    std::string message;
    if (!entry(bytes.data(), bytes.size(), nullptr, &grid, &message)) {
        throw exchange::EInputError(message);
    }
    std::string text;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < grid.rows.size(); ++i) {
        for (; line < grid.lines[i]; ++line) {
            text += '\n';
        }
        for (std::size_t column = 0; column < grid.rows[i].size(); ++column) {
            if (column > 0) {
                text += ',';
            }
            AppendCell(text, grid.rows[i][column]);
        }
        text += '\n';
        ++line;
    }
    return text;
}

} // namespace trevian::batch
