#pragma once

#include <string>

namespace trevian {

// Libraries loaded at run time, one implementation for each system (dlopen, LoadLibraryW).
// A library is never closed: what was taken from it stays in use until the process ends.

// The file name of a shared library of that name and interface version: "libmpfr.so.6" on
// Linux, "libmpfr-6.dll" on Windows.
std::string SharedLibraryFileName(const std::string& name, int version);

// The library's handle, or nullptr with the system's reason in `reason`. A name without a folder
// is looked for as the system looks for the program's own libraries.
void* LoadSharedLibrary(const std::string& file, std::string& reason);

// The address of an exported function, or nullptr.
void* SharedLibrarySymbol(void* library, const char* name);

// The folder the running program's file is in (UTF-8, '/' between folders on every system), or
// an empty string when the system does not say.
std::string RunningProgramFolder();

} // namespace trevian
