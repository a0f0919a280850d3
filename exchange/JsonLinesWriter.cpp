/*
 * Builds each object as one line of JSON in line_, then passes the finished line to the AtomicFile
 * in a single Write. Keys and texts take the same path: AppendString cuts them into stretches of
 * valid UTF-8, and AppendValid escapes each stretch. Call Commit after the last WriteObject.
 */
#include "exchange/JsonLinesWriter.h"

#include "exchange/Encoding.h"

#include <cstdio>

namespace trevian::exchange {

namespace {

void AppendValid(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", byte);
                out += escape;
            } else {
                out.push_back(c);
            }
        }
    }
}

} // namespace

JsonLinesWriter::JsonLinesWriter(std::filesystem::path target) : file_(std::move(target)) {}

void JsonLinesWriter::AppendString(std::string& out, std::string_view text) {
    out.push_back('"');
    while (!text.empty()) {
        const std::size_t bad = FirstInvalidUtf8(text);
        AppendValid(out, text.substr(0, bad));
        if (bad == std::string_view::npos) {
            break;
        }
        // One U+FFFD stands for one bad byte, and the search goes on right after it: the bytes 61
        // FF 62 give "a", U+FFFD, "b".
        out += "\xEF\xBF\xBD";
        text.remove_prefix(bad + 1);
    }
    out.push_back('"');
}

void JsonLinesWriter::WriteObject(std::span<const JsonMember> members) {
    line_.clear();
    line_.push_back('{');
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) {
            line_.push_back(',');
        }
        AppendString(line_, members[i].first);
        line_.push_back(':');
        if (const auto* text = std::get_if<std::string_view>(&members[i].second)) {
            AppendString(line_, *text);
        } else {
            const std::string number = NumberText(std::get<double>(members[i].second));
            // An empty number text is written as null, since JSON has no NaN or infinity.
            line_ += number.empty() ? std::string("null") : number;
        }
    }
    line_ += "}\n";
    file_.Write(line_);
}

} // namespace trevian::exchange
