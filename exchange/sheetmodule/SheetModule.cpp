/*
 * Exports the spreadsheet reader as two C-named functions that a program can look up at run time.
 * Each passes its arguments to the matching reader inside Guarded, which turns an exception into
 * false and a message. The result is assigned only after the reader returns, so a failed read
 * leaves the caller's table or grid as it was.
 */
#include "exchange/sheetmodule/SheetModule.h"

#include "errors/Exceptions.h"
#include "exchange/sheets/SeriesFile.h"
#include "exchange/sheets/SheetReader.h"

namespace {

// No exception leaves the module: what went wrong comes back as the entry's message.
template <typename Work> bool Guarded(std::string* message, Work work) noexcept {
    // The bad_alloc handler has to stand before the one for std::exception, its base class, or it
    // would not be reached.
    try {
        work();
        return true;
    } catch (const trevian::Exception& error) {
        *message = error.Message();
    } catch (const std::bad_alloc&) {
        *message = "Не хватило памяти для чтения файла";
    } catch (const std::exception& error) {
        *message = error.what();
    }
    return false;
}

} // namespace

extern "C" TREVIAN_MODULE_ENTRY bool
trevian_series_from_bytes(const char* path, const char* bytes, std::size_t size,
                          const std::atomic<bool>* stop, trevian::exchange::SeriesTable* table,
                          std::string* message) noexcept {
    // A function looked up by name is called through a cast the compiler cannot check, so the
    // signature is tied to the declared type here.
    static_assert(std::is_same_v<decltype(&trevian_series_from_bytes), SheetModuleEntry>);
    return Guarded(message, [&] {
        *table = trevian::exchange::SeriesFromFileBytes(path, std::string_view(bytes, size), stop);
    });
}

extern "C" TREVIAN_MODULE_ENTRY bool
trevian_sheet_cells(const char* bytes, std::size_t size, const std::atomic<bool>* stop,
                    trevian::exchange::CellGrid* grid, std::string* message) noexcept {
    static_assert(std::is_same_v<decltype(&trevian_sheet_cells), SheetCellsEntry>);
    return Guarded(message, [&] {
        *grid = trevian::exchange::ReadFirstSheet(std::string_view(bytes, size), stop);
    });
}
