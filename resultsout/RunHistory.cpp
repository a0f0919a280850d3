/*
 * Appends run records silently; finishing or clearing signals the change.
 */
#include "resultsout/RunHistory.h"

namespace trevian {

RunRecord& RunHistory::Begin() {
    // Appending to a deque keeps earlier records' references valid.
    return runs_.emplace_back();
}

void RunHistory::Finish() {
    emit changed();
}

void RunHistory::Clear() {
    runs_.clear();
    emit changed();
}

} // namespace trevian
