#include "exchange/CsvWriter.h"

namespace trevian::exchange {

namespace {

void AppendField(std::string& out, std::string_view text, char separator) {
    // One pass over the text: find_first_of would search the set once per character.
    bool quote = false;
    for (const char c : text) {
        if (c == '"' || c == '\r' || c == '\n' || c == separator) {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(text);
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"') {
            out.push_back('"');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendTsvField(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out.push_back(c);
        }
    }
}

void AppendAnyField(std::string& out, std::string_view text, const CsvOptions& options) {
    if (options.tsv) {
        AppendTsvField(out, text);
    } else {
        AppendField(out, text, options.separator);
    }
}

} // namespace

CsvWriter::CsvWriter(std::filesystem::path target, CsvOptions options)
    : file_(std::move(target)), options_(options) {
    if (options_.bom) {
        file_.Write(kUtf8ByteOrderMark);
    }
}

void CsvWriter::AppendRow(std::string& out, std::span<const Cell> cells,
                          const CsvOptions& options) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            out.push_back(options.separator);
        }
        if (const auto* text = std::get_if<std::string_view>(&cells[i])) {
            AppendAnyField(out, *text, options);
        } else {
            AppendAnyField(out, NumberText(std::get<double>(cells[i]), options.decimalMark),
                           options);
        }
    }
}

void AppendClipboardRow(std::string& out, std::span<const Cell> cells) {
    CsvWriter::AppendRow(out, cells, CsvOptions{'\t', '.', false, false});
    out.push_back('\n');
}

void CsvWriter::WriteRow(std::span<const Cell> cells) {
    line_.clear();
    AppendRow(line_, cells, options_);
    line_.push_back('\n');
    file_.Write(line_);
}

} // namespace trevian::exchange
