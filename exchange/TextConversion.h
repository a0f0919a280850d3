#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace trevian::exchange {

// The conversions of the readers that the system does: iconv, or the Windows code-page calls.

// The UTF-8 of one byte of Windows-1251, empty for the one byte the code page leaves unassigned.
std::string Cp1251ByteAsUtf8(unsigned char byte);

// UTF-16 to UTF-8, a piece at a time.
class Utf16Conversion {
public:
    // Throws EInputError when the system cannot convert UTF-16.
    explicit Utf16Conversion(bool littleEndian);
    ~Utf16Conversion();
    Utf16Conversion(const Utf16Conversion&) = delete;
    Utf16Conversion& operator=(const Utf16Conversion&) = delete;

    enum class Stop { Done, Cut, Invalid };
    // Appends the UTF-8 of as much of `in` as converts and says where it stopped: at its end,
    // at a unit or pair the input cuts off, or at a sequence UTF-16 does not have; `consumed`
    // is the count of bytes converted.
    Stop Convert(std::string_view in, std::size_t& consumed, std::string& out);

private:
    void* handle_ = nullptr;
    bool littleEndian_;
};

} // namespace trevian::exchange
