/*
 * Swaps descriptor 2 for /dev/null and back; saved_ keeps the old one, or -1 when nothing was
 * swapped.
 */
#include "exchange/StandardErrorSilenced.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace trevian::exchange {

StandardErrorSilenced::StandardErrorSilenced() {
    std::fflush(stderr);
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0) {
        return;
    }
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(nothing, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(nothing);
}

StandardErrorSilenced::~StandardErrorSilenced() {
    if (saved_ < 0) {
        return;
    }
    // Flushed before the restore, or text buffered meanwhile would reach the real standard error.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

} // namespace trevian::exchange
