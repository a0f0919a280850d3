/*
 * Serialises scoped holders through one process-wide mutex, if they ask.
 */
#include "analysis/MpfrLibrary.h"

#include <mutex>

namespace trevian {

namespace {

std::mutex Turn;

} // namespace

MpfrTurnHold::MpfrTurnHold(bool take) : held_(take) {
    if (held_) {
        // Not recursive: a thread must not nest taken turns.
        Turn.lock();
    }
}

MpfrTurnHold::~MpfrTurnHold() {
    if (held_) {
        Turn.unlock();
    }
}

} // namespace trevian
