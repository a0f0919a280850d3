#include "analysis/MpfrLibrary.h"

#include <windows.h>

namespace trevian {

namespace {

// A slim reader/writer lock rather than std::mutex: MinGW's mutex waits on an event, a kernel
// object, which under Wine is a round trip to its server for every contended turn.
SRWLOCK Turn = SRWLOCK_INIT;

} // namespace

MpfrTurnHold::MpfrTurnHold(bool take) : held_(take) {
    if (held_) {
        ::AcquireSRWLockExclusive(&Turn);
    }
}

MpfrTurnHold::~MpfrTurnHold() {
    if (held_) {
        ::ReleaseSRWLockExclusive(&Turn);
    }
}

} // namespace trevian
