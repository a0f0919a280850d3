#pragma once

#include <cstddef>
#include <string_view>

namespace trevian {

// The decimal separator numbers are read and written with: one character, held as its UTF-8
// bytes (up to four), so that a separator of several bytes goes everywhere whole.
class DecimalSeparator {
public:
    DecimalSeparator() = default;
    // Throws std::invalid_argument unless `text` is one character (UTF-8).
    explicit DecimalSeparator(std::string_view text);
    DecimalSeparator& operator=(std::string_view text) { return *this = DecimalSeparator(text); }

    std::string_view Text() const { return {bytes_, size_}; }
    operator std::string_view() const { return Text(); }
    bool IsComma() const { return Text() == ","; }

    friend bool operator==(const DecimalSeparator& a, const DecimalSeparator& b) {
        return a.Text() == b.Text();
    }
    friend bool operator==(const DecimalSeparator& a, std::string_view text) {
        return a.Text() == text;
    }

private:
    char bytes_[4] = {'.', 0, 0, 0};
    std::size_t size_ = 1;
};

// The decimal separator a candidate from the user's settings gives: the candidate when it is one
// character (UTF-8), else ".".
DecimalSeparator DecimalSeparatorFrom(std::string_view candidate);

} // namespace trevian
