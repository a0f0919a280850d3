#include "SeriesFile.h"

#include "Dialect.h"
#include "ExchangeErrors.h"
#include "SheetReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace trevian::exchange {

namespace {

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
    throw EInputError("Не удалось открыть файл «" + path + "»: " + reason);
}

std::string ReadBounded(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        FailOpen(path, "такого файла нет");
    }
    if (std::filesystem::is_directory(status)) {
        FailOpen(path, "это папка, а не файл");
    }
    if (std::filesystem::is_regular_file(status) &&
        std::filesystem::file_size(path, error) > kMaxSeriesInputBytes && !error) {
        FailOpen(path, "он больше 50 МБ, для ряда по годам это слишком много");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FailOpen(path, errno == EACCES ? std::string("нет прав на чтение") : std::strerror(errno));
    }
    // Read to one byte past the bound, so a file that grew (or a pipe) is caught too.
    std::string bytes;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > kMaxSeriesInputBytes) {
            FailOpen(path, "он больше 50 МБ, для ряда по годам это слишком много");
        }
    }
    if (in.bad()) {
        FailOpen(path, "ошибка чтения");
    }
    return bytes;
}

} // namespace

SeriesTable SeriesFromFile(const std::string& path) {
    const std::string bytes = ReadBounded(path);
    if (bytes.starts_with("\xD0\xCF\x11\xE0")) {
        throw EInputError("Файл «" + path +
                          "» в старом формате XLS: сохраните книгу как XLSX, ODS или CSV");
    }
    if (!IsZipArchive(bytes)) {
        return SeriesFromText(bytes);
    }
    CellGrid grid = ReadFirstSheet(bytes);
    const char mark = DecimalMarkOf(grid.rows);
    const bool header = FirstRowIsHeader(grid.rows, mark);
    return SeriesFromGrid(std::move(grid), mark, header);
}

} // namespace trevian::exchange
