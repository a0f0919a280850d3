/*
 * Keeps the throws out of line, so the inline arithmetic needs no exception types.
 */
#include "analysis/Extended.h"

#include "errors/Exceptions.h"

namespace trevian::extended_detail {

void ThrowInvalidOp() {
    throw EInvalidOp();
}

void ThrowZeroDivide() {
    throw EZeroDivide();
}

void ThrowOverflow() {
    throw EOverflow();
}

} // namespace trevian::extended_detail
