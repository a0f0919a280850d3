/*
 * Switches the console to UTF-8 and the three standard descriptors to binary, rebuilds the
 * arguments from the UTF-16 command line, and probes standard error for a console.
 */
#include "batch/Console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

namespace trevian::batch {

void PrepareStandardStreams() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    // The messages are UTF-8 too; the console shows them as such.
    ::_setmode(2, _O_BINARY);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        // Given -1, the length counts the closing null: "год" gives 7, so the string gets 6 bytes
        // and the null lands on its own terminator.
        const int length =
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), length, nullptr, nullptr);
        arguments.push_back(std::move(argument));
    }
    ::LocalFree(wide);
    return arguments;
}

bool StandardErrorIsTerminal() {
    DWORD mode = 0;
    // The call fails for a handle redirected to a file or a pipe, which has no console mode.
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace trevian::batch
