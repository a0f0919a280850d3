/*
 * Does the run-time loading through the wide-character Windows calls. Names and messages are UTF-8
 * outside this code, so Wide and Utf8 convert them on the way in and out.
 */
#include "analysis/DynamicLibrary.h"

#include <windows.h>

#include <string_view>
#include <vector>

namespace trevian {

namespace {

std::wstring Wide(std::string_view utf8) {
    // The conversion call treats a length of zero as an error, so empty text is answered before
    // it.
    if (utf8.empty()) {
        return {};
    }
    // The first call, given no buffer, only returns the length needed. As the input size is passed
    // explicitly, that length counts no terminating zero.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                          length);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

} // namespace

std::string SharedLibraryFileName(const std::string& name, int version) {
    return "lib" + name + "-" + std::to_string(version) + ".dll";
}

void* LoadSharedLibrary(const std::string& file, std::string& reason) {
    HMODULE library = ::LoadLibraryW(Wide(file).c_str());
    if (library == nullptr) {
        // The error code is read at once, before another system call can replace it.
        const DWORD error = ::GetLastError();
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the message and stores its
        // address here, hence the cast below; LocalFree releases it. It stays null when no message
        // is found, and then the error number is reported.
        wchar_t* text = nullptr;
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                             FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        reason = file + ": " + (text != nullptr ? Utf8(text) : "ошибка " + std::to_string(error));
        // System messages usually end with a full stop and a line break; both are trimmed from the
        // reason.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                                   reason.back() == ' ' || reason.back() == '.')) {
            reason.pop_back();
        }
        ::LocalFree(text);
    }
    return reinterpret_cast<void*>(library);
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string RunningProgramFolder() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit is cut and the buffer size returned, so only a smaller length
        // means a whole path. Otherwise the buffer doubles, from 260 to 520 and so on, and the
        // call is repeated.
        if (length < path.size()) {
            std::string program = Utf8(std::wstring_view(path.data(), length));
            // Replacing single bytes is sound in UTF-8: the bytes of a longer character are all
            // 0x80 or above, so none equals a backslash.
            for (char& c : program) {
                if (c == '\\') {
                    c = '/';
                }
            }
            return program.substr(0, program.find_last_of('/'));
        }
        path.resize(path.size() * 2);
    }
}

} // namespace trevian
