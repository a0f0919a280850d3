/*
 * Gives the batch tests their tools: whole-file reading and writing, a CSV reader, encoders for
 * Russian input and a way to run shell commands. The converters take and return plain byte
 * strings, so encoded text can go straight to WriteFile. Nothing here keeps state between calls.
 */
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace trevian::batch::testing {

// An independent RFC 4180 reader for what the batch writes: quoted fields, doubled quotes,
// records ending in "\n".
inline std::vector<std::vector<std::string>> ReadCsv(const std::string& text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    // True once a record has begun and until its line break, so the end of the text can tell a
    // finished record from a cut one.
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, two quotes stand for one: "a""b" in quotes-and-all form reads as a"b.
            // The extra step skips the second, which would otherwise close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == separator) {
            row.push_back(std::move(field));
            field.clear();
            any = true;
        } else if (c == '\n') {
            // An empty line therefore gives a row with one empty field, not a row with none.
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // Also catches a quote left open, since the opening quote set the flag and line breaks inside
    // quotes do not clear it.
    if (any) {
        throw std::runtime_error("the last record has no line break");
    }
    return rows;
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// UTF-8 Russian text as Windows-1251: the letters А–я, Ё and ё; ASCII as it is.
inline std::string ToCp1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto next = static_cast<unsigned char>(utf8.at(i + 1));
        // Joins the two bytes of a UTF-8 pair: А is D0 90, giving 0x410 and then the byte 0xC0; я,
        // 0x44F, ends the range at 0xFF.
        const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
        ++i;
        if (code >= 0x410 && code <= 0x44F) {
            out += static_cast<char>(0xC0 + (code - 0x410));
        } else if (code == 0x401) {
            out += '\xA8';
        } else if (code == 0x451) {
            out += '\xB8';
        } else {
            // Characters beyond the Russian letters stop the test rather than turn into wrong
            // bytes; « gives 0xAB and lands here.
            throw std::runtime_error("not in the test's Windows-1251 table");
        }
    }
    return out;
}

// UTF-8 text of the Basic Multilingual Plane as UTF-16, with a byte-order mark when asked.
inline std::string ToUtf16(const std::string& utf8, bool littleEndian, bool mark) {
    std::string out;
    const auto unit = [&](unsigned code) {
        const char high = static_cast<char>(code >> 8);
        const char low = static_cast<char>(code & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    if (mark) {
        // The mark goes through the same byte order as the text: FF FE for little-endian, FE FF
        // for big-endian.
        unit(0xFEFF);
    }
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            unit(c);
        } else if (c < 0xE0) {
            unit(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8.at(++i)) & 0x3Fu));
        } else {
            // Read in a statement of its own because the operands of | have no fixed order, and
            // two increments of i in one expression would clash. For №, E2 84 96, the parts join
            // to 0x2116.
            const unsigned second = static_cast<unsigned char>(utf8.at(++i)) & 0x3Fu;
            unit(((c & 0x0Fu) << 12) | (second << 6) |
                 (static_cast<unsigned char>(utf8.at(++i)) & 0x3Fu));
        }
    }
    return out;
}

struct Result {
    // The shell's exit status, or -1 when the pipe could not be opened or the shell did not exit
    // normally.
    int status;
    std::string out;
};

// Runs a shell command line; standard error joins standard output when the line says so.
inline Result Shell(const std::string& command) {
    Result result{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        // Appending by length keeps zero bytes, which binary output may hold.
        result.out.append(buffer, n);
    }
    // Called after the output has been read to its end; it waits for the shell and gives its wait
    // status.
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace trevian::batch::testing
