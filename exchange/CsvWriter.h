#pragma once

#include "AtomicFile.h"
#include "Cell.h"

#include <filesystem>
#include <span>
#include <string>

namespace trevian::exchange {

struct CsvOptions {
    char separator = ',';
    char decimalMark = '.';
    // A UTF-8 byte-order mark, by which spreadsheet programs tell the encoding.
    bool bom = false;

    // For results opened in a spreadsheet: UTF-8 with a byte-order mark, and ';' between fields
    // when the numbers have a decimal comma.
    static CsvOptions ForSpreadsheets(char decimalMark) {
        return {decimalMark == ',' ? ';' : ',', decimalMark, true};
    }
};

// CSV or TSV (separator '\t'): a field with the separator, a quote or a line break in it is quoted
// as RFC 4180 has it; records end with "\n". Written through AtomicFile: the target appears only
// after Commit.
class CsvWriter {
public:
    explicit CsvWriter(std::filesystem::path target, CsvOptions options = {});

    void WriteRow(std::span<const Cell> cells);
    void Commit() { file_.Commit(); }

    // One record as text, without its line break.
    static void AppendRow(std::string& out, std::span<const Cell> cells, const CsvOptions& options);

private:
    AtomicFile file_;
    CsvOptions options_;
    std::string line_;
};

} // namespace trevian::exchange
