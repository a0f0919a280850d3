/*
 * Converts Windows-1251 bytes and UTF-16 pieces to UTF-8 through iconv. The single-byte function
 * keeps one descriptor for the whole program, while each Utf16Conversion owns its own from
 * constructor to destructor. Convert appends to the caller's string and reports how far it got, so
 * input can arrive in pieces.
 */
#include "exchange/TextConversion.h"

#include "exchange/ExchangeErrors.h"

#include <cerrno>
#include <iconv.h>

namespace trevian::exchange {

std::string Cp1251ByteAsUtf8(unsigned char byte) {
    static const iconv_t convert = iconv_open("UTF-8", "CP1251");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        throw EInputError("Преобразование кодировки CP1251 недоступно в системе");
    }
    char in = static_cast<char>(byte);
    char out[8];
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    // Returns the shared descriptor to its initial state, so nothing carries over from an earlier
    // byte.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    if (iconv(convert, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return {};
    }
    // outLeft counts the unused room: a two-byte letter leaves 6 of 8, so 2 bytes are returned.
    return std::string(out, sizeof out - outLeft);
}

Utf16Conversion::Utf16Conversion(bool littleEndian)
    : handle_(iconv_open("UTF-8", littleEndian ? "UTF-16LE" : "UTF-16BE")),
      littleEndian_(littleEndian) {
    // Throwing here means the destructor does not run, so iconv_close is not given the failed
    // descriptor.
    if (handle_ == reinterpret_cast<void*>(-1)) {
        throw EInputError("Преобразование кодировки UTF-16 недоступно в системе");
    }
}

Utf16Conversion::~Utf16Conversion() {
    iconv_close(static_cast<iconv_t>(handle_));
}

Utf16Conversion::Stop Utf16Conversion::Convert(std::string_view in, std::size_t& consumed,
                                               std::string& out) {
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    Stop stop = Stop::Done;
    while (inLeft > 0) {
        // A unit of two bytes is at most three bytes of UTF-8, a pair of four at most four.
        const std::size_t used = out.size();
        // Half as much again covers three bytes for every two: 100 bytes of input get 166 bytes of
        // room.
        out.resize(used + inLeft + inLeft / 2 + 16);
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        const std::size_t result =
            iconv(static_cast<iconv_t>(handle_), &inPtr, &inLeft, &outPtr, &outLeft);
        // Taken at once, before the resize below can change errno.
        const int error = errno;
        out.resize(out.size() - outLeft);
        // After success inLeft is 0 and the loop ends; after E2BIG it goes round with fresh room
        // for the rest.
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        stop = error == EINVAL ? Stop::Cut : Stop::Invalid;
        break;
    }
    // Five bytes holding two whole units and half a third give 4 and Cut; the caller has to put
    // the last byte before the next piece.
    consumed = in.size() - inLeft;
    return stop;
}

} // namespace trevian::exchange
