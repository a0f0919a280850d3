/*
 * Counts the processors this process may run on from its affinity mask, with the standard
 * library's figure, at least 1, as the fallback.
 */
#include "batch/OrderedParallel.h"

#include <windows.h>

#include <bit>

namespace trevian::batch {

unsigned UsableCores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // One bit stands for one processor, so the mask 1011 in binary gives 3.
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace trevian::batch
