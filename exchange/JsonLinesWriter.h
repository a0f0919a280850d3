#pragma once

#include "exchange/AtomicFile.h"
#include "exchange/Cell.h"

#include <filesystem>
#include <span>
#include <string>
#include <utility>

namespace trevian::exchange {

using JsonMember = std::pair<std::string_view, Cell>;

// JSON Lines: one object a line, texts as JSON strings and numbers as numbers (null when not
// finite). Written through AtomicFile: the target appears only after Commit.
class JsonLinesWriter {
public:
    explicit JsonLinesWriter(std::filesystem::path target);

    void WriteObject(std::span<const JsonMember> members);
    void Commit() { file_.Commit(); }

    // The text as a JSON string, quotes included. Control characters are escaped, and bytes
    // that are not valid UTF-8 become U+FFFD, so the line is always valid JSON.
    static void AppendString(std::string& out, std::string_view text);

private:
    AtomicFile file_;
    std::string line_;
};

} // namespace trevian::exchange
