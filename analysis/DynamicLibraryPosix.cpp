/*
 * Loads libraries through dlopen and finds the program's folder through /proc.
 */
#include "analysis/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <climits>

namespace trevian {

std::string SharedLibraryFileName(const std::string& name, int version) {
    return "lib" + name + ".so." + std::to_string(version);
}

void* LoadSharedLibrary(const std::string& file, std::string& reason) {
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    void* library = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = ::dlerror();
        reason = error != nullptr ? error : file;
    }
    return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
    return ::dlsym(library, name);
}

std::string RunningProgramFolder() {
    std::array<char, PATH_MAX> path{};
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return {};
    }
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

} // namespace trevian
