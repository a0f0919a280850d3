#pragma once

#include "exchange/AtomicFile.h"
#include "exchange/Cell.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace trevian::exchange {

// A table through libxlsxwriter: numbers stay numbers (one that is not finite is written as the
// text NAN, INF or -INF), the header row is bold, and each column is as wide as its longest cell.
// A table longer than a sheet's 1048576 rows goes on to further sheets, "name (2)", "name (3)",
// each with the header again, so that nothing a run made is lost. Rows go straight to disk
// (libxlsxwriter's constant-memory mode), so memory does not grow with the rows. Written beside
// the target and renamed on Commit; errors throw EOutputError.
class XlsxWriter {
public:
    explicit XlsxWriter(std::filesystem::path target, const std::string& sheetName = "Лист1");
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    void WriteHeader(std::span<const Cell> cells) { Write(cells, true); }
    void WriteRow(std::span<const Cell> cells) { Write(cells, false); }
    // Closes the workbook and makes the file complete; Publish then puts it in place.
    void Finish();
    void Publish() { file_.Publish(); }
    void Commit() {
        Finish();
        Publish();
    }

private:
    void Write(std::span<const Cell> cells, bool header);
    void AddSheet();
    void SetWidths();
    void Check(int error);

    AtomicFile file_;
    std::string folder_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    std::string sheetName_;
    int sheets_ = 0;
    std::uint32_t row_ = 0;
    std::vector<std::size_t> widths_;
    // The header rows above the first data row, written again at the top of each further sheet.
    std::vector<std::vector<std::string>> header_;
    bool dataStarted_ = false;
};

} // namespace trevian::exchange
