/*
 * Points descriptor 2 at the NUL device until destruction, when the duplicate in saved_ is put
 * back; -1 there means nothing to restore.
 */
#include "exchange/StandardErrorSilenced.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace trevian::exchange {

StandardErrorSilenced::StandardErrorSilenced() {
    // Text buffered earlier must still reach the real standard error.
    std::fflush(stderr);
    const int nothing = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (nothing < 0) {
        return;
    }
    saved_ = ::_dup(2);
    if (saved_ >= 0 && ::_dup2(nothing, 2) < 0) {
        ::_close(saved_);
        saved_ = -1;
    }
    ::_close(nothing);
}

StandardErrorSilenced::~StandardErrorSilenced() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stderr);
    ::_dup2(saved_, 2);
    ::_close(saved_);
}

} // namespace trevian::exchange
