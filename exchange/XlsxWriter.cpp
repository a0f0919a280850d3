#include "exchange/XlsxWriter.h"

#include "exchange/CLocaleScope.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/StandardErrorSilenced.h"
#include "exchange/SystemFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <xlsxwriter.h>

namespace trevian::exchange {

namespace {

std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

constexpr double kMaxWidth = 80;

} // namespace

XlsxWriter::XlsxWriter(std::filesystem::path target, const std::string& sheetName)
    : file_(std::move(target)), sheetName_(sheetName) {
    // libxlsxwriter writes every double (cells, widths, margins) with printf.
    const CLocaleScope numbers;
    const StandardErrorSilenced libraryLines;
    file_.HandOver();
    // Its temporary files go beside the target too, not to a /tmp that may be small.
    folder_ = files::NarrowName(file_.TemporaryPath().parent_path());
    if (folder_.empty()) {
        folder_ = ".";
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder_.data();
    errno = 0;
    workbook_ = workbook_new_opt(files::NarrowName(file_.TemporaryPath()).c_str(), &options);
    if (!workbook_) {
        AtomicFile::Fail(file_.Target(), errno != 0 ? errno : ENOMEM);
    }
    bold_ = workbook_add_format(workbook_);
    if (!bold_) {
        throw EOutputError("Не удалось записать файл «" + files::Utf8Name(file_.Target()) +
                           "»: не создан лист книги");
    }
    format_set_bold(bold_);
    AddSheet();
}

void XlsxWriter::AddSheet() {
    ++sheets_;
    const std::string name =
        sheets_ == 1 ? sheetName_ : sheetName_ + " (" + std::to_string(sheets_) + ")";
    sheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (!sheet_) {
        throw EOutputError("Не удалось записать файл «" + files::Utf8Name(file_.Target()) +
                           "»: не создан лист книги");
    }
    row_ = 0;
}

void XlsxWriter::SetWidths() {
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        // A little over the characters: digits and Cyrillic letters are wider than Excel's unit.
        const double width = std::min(kMaxWidth, static_cast<double>(widths_[column]) * 1.1 + 2);
        const auto col = static_cast<lxw_col_t>(column);
        Check(worksheet_set_column(sheet_, col, col, width, nullptr));
    }
}

XlsxWriter::~XlsxWriter() {
    if (workbook_) {
        // Abandoned: the library frees a sheet without closing the temporary file its rows went
        // to. POSIX systems have removed that file's name already; Windows removes the file only
        // when it is closed, so it would stay in the target's folder until the program ends.
        lxw_worksheet* sheet = nullptr;
        LXW_FOREACH_WORKSHEET(sheet, workbook_) {
            if (sheet->optimize_tmpfile != nullptr) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
                sheet->file = nullptr;
            }
        }
        lxw_workbook_free(workbook_);
    }
}

void XlsxWriter::Check(int error) {
    if (error == LXW_NO_ERROR) {
        return;
    }
    if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
        throw EOutputError("Не удалось записать файл «" + files::Utf8Name(file_.Target()) +
                           "»: в ячейке XLSX помещается не больше 32767 знаков");
    }
    if (errno != 0) {
        AtomicFile::Fail(file_.Target(), errno);
    }
    // The library's own texts are English; its code is enough to find the cause.
    throw EOutputError("Не удалось записать файл «" + files::Utf8Name(file_.Target()) +
                       "»: ошибка библиотеки XLSX с кодом " + std::to_string(error));
}

void XlsxWriter::Write(std::span<const Cell> cells, bool header) {
    if (cells.size() > LXW_COL_MAX) {
        throw EOutputError("Не удалось записать файл «" + files::Utf8Name(file_.Target()) +
                           "»: на листе XLSX помещается не больше 16384 столбцов");
    }
    if (widths_.size() < cells.size()) {
        widths_.resize(cells.size(), 0);
    }
    // In constant-memory mode each number is printed to the sheet's file as it is written.
    const CLocaleScope numbers;
    if (row_ >= LXW_ROW_MAX) {
        // The widths so far are this sheet's; the next one starts with its header again.
        SetWidths();
        AddSheet();
        const std::vector<std::vector<std::string>> header = header_;
        for (const std::vector<std::string>& texts : header) {
            const std::vector<Cell> again(texts.begin(), texts.end());
            Write(again, true);
        }
    }
    if (!header) {
        dataStarted_ = true;
    } else if (!dataStarted_) {
        header_.emplace_back(cells.size());
        for (std::size_t column = 0; column < cells.size(); ++column) {
            if (const auto* text = std::get_if<std::string_view>(&cells[column])) {
                header_.back()[column] = *text;
            } else {
                header_.back()[column] = NumberText(std::get<double>(cells[column]));
            }
        }
    }
    lxw_format* format = header ? bold_ : nullptr;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const auto col = static_cast<lxw_col_t>(column);
        errno = 0;
        if (const auto* text = std::get_if<std::string_view>(&cells[column])) {
            const std::string owned(*text);
            Check(worksheet_write_string(sheet_, row_, col, owned.c_str(), format));
            widths_[column] = std::max(widths_[column], Characters(*text));
        } else {
            const double value = std::get<double>(cells[column]);
            if (std::isfinite(value)) {
                Check(worksheet_write_number(sheet_, row_, col, value, format));
                widths_[column] = std::max(widths_[column], NumberText(value).size());
            } else {
                const char* shown = std::isnan(value) ? "NAN" : value < 0 ? "-INF" : "INF";
                Check(worksheet_write_string(sheet_, row_, col, shown, format));
                widths_[column] = std::max(widths_[column], std::strlen(shown));
            }
        }
    }
    ++row_;
}

void XlsxWriter::Finish() {
    const CLocaleScope numbers;
    // Where a full disk shows: the zip of the parts is written here.
    const StandardErrorSilenced libraryLines;
    if (!workbook_) {
        file_.Finish();
        return;
    }
    SetWidths();
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;
    errno = 0;
    Check(workbook_close(workbook));
    file_.Finish();
}

} // namespace trevian::exchange
