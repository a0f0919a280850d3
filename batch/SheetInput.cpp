#include "SheetInput.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>

#include "BatchSheetModule.h"
#include "ExchangeErrors.h"
#include "SheetModule.h"

namespace trevian::batch {

namespace {

std::string ProgramFolder() {
    std::array<char, PATH_MAX> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

// Found as the windows find it: beside the installed program, or, for a program run from the
// build tree, where it was built; never on a search path.
SheetCellsEntry LoadEntry() {
    const std::string folder = ProgramFolder();
    std::string candidates[2] = {folder + "/" + kBatchSheetModuleInstalled, {}};
    if (folder.starts_with(std::string(kBatchBuildTree) + "/")) {
        candidates[1] = kBatchSheetModuleBuilt;
    }
    std::string problem = "файл модуля «" + candidates[0] + "» не найден";
    for (const std::string& candidate : candidates) {
        if (candidate.empty() || ::access(candidate.c_str(), F_OK) != 0) {
            continue;
        }
        // Never closed: the entry stays valid for the rest of the run.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            std::fprintf(stderr, "%s\n", ::dlerror());
            problem = "файл «" + candidate +
                      "» не загружается: нет одной из библиотек, которые ему нужны, или он "
                      "повреждён";
            continue;
        }
        if (void* entry = ::dlsym(module, kSheetCellsEntry)) {
            return reinterpret_cast<SheetCellsEntry>(entry);
        }
        problem =
            "в файле «" + candidate + "» нет нужной точки входа: он от другой версии программы";
    }
    throw exchange::EInputError("Не удалось загрузить модуль чтения таблиц XLSX и ODS: " + problem);
}

void AppendCell(std::string& out, std::string_view cell) {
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
    return kBatchSheetModuleBuilt[0] != '\0';
}

std::string WorkbookAsCsv(std::string_view bytes) {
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
