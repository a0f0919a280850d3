#pragma once

#include "exchange/AtomicFile.h"
#include "exchange/Cell.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace trevian::exchange {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct CsvOptions {
    char separator = ',';
    char decimalMark = '.';
    // A UTF-8 byte-order mark, by which spreadsheet programs tell the encoding.
    bool bom = false;
    // TSV as its readers (cut, awk, pandas with quoting off) take it: no quotes; a tab, line
    // break, carriage return or backslash in a field is written \t, \n, \r, \\.
    bool tsv = false;

    // Every CSV file either program writes: it opens right by double-click in a spreadsheet of
    // the locale whose decimal mark it has. UTF-8 with a byte-order mark, by which the
    // spreadsheet tells the encoding, and ';' between fields when the decimal mark is ',', as a
    // Russian-locale spreadsheet splits them. The same CSV on standard output goes without the
    // mark, which the next program in a pipe would take for part of the first field.
    static CsvOptions ForSpreadsheets(char decimalMark) {
        return {decimalMark == ',' ? ';' : ',', decimalMark, true, false};
    }
    // TSV, to a file or a pipe alike: no mark, since its readers take every byte as data.
    static CsvOptions Tsv(char decimalMark = '.') { return {'\t', decimalMark, false, true}; }
};

// CSV: a field with the separator, a quote or a line break in it is quoted as RFC 4180 has it.
// TSV (options.tsv): escaped instead, see CsvOptions. Records end with "\n". Written through
// AtomicFile: the target appears only after Commit.
class CsvWriter {
public:
    explicit CsvWriter(std::filesystem::path target, CsvOptions options = {});

    void WriteRow(std::span<const Cell> cells);
    void Commit() { file_.Commit(); }

    // One record as text, without its line break.
    static void AppendRow(std::string& out, std::span<const Cell> cells, const CsvOptions& options);
    // The same of a row of texts alone.
    static void AppendTextRow(std::string& out, std::span<const std::string_view> cells,
                              const CsvOptions& options);

private:
    AtomicFile file_;
    CsvOptions options_;
    std::string line_;
};

// One row of a table as the clipboard's tab-separated text, with its line break: what LibreOffice
// Calc and Excel paste into cells. A cell with a tab, a quote or a line break is quoted as in CSV,
// so that it arrives as that one cell with its text whole; spaces in its place would change it.
void AppendClipboardRow(std::string& out, std::span<const Cell> cells);

} // namespace trevian::exchange
