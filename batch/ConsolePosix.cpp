/*
 * Passes arguments and streams through unchanged, where Windows converts them, and asks isatty
 * about standard error.
 */
#include "batch/Console.h"

#include <unistd.h>

namespace trevian::batch {

void PrepareStandardStreams() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}

} // namespace trevian::batch
