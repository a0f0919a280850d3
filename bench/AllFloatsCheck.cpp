#include "analysis/DecimalDigits.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// Every positive finite float through the fast 18-digit rounding, the float's own and the
// library's exact conversion: the fast path must answer for each, and both must give the
// library's digits. Too long for a test (minutes of processor time), so it is run by hand:
// all_floats_check [threads].
int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1]))
                                      : std::max(1u, std::thread::hardware_concurrency());
    constexpr std::uint32_t count = 0x7F800000u; // below the infinity's bit pattern
    std::atomic<std::uint32_t> next{1};
    std::atomic<std::uint64_t> mismatches{0};
    constexpr std::uint32_t chunk = 1u << 16;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (;;) {
                const std::uint32_t first = next.fetch_add(chunk);
                if (first >= count) {
                    return;
                }
                const std::uint32_t last = first + chunk < count ? first + chunk : count;
                for (std::uint32_t bits = first; bits < last; ++bits) {
                    const double value = std::bit_cast<float>(bits);
                    const auto fast = trevian::FastEighteenDigits(value);
                    const trevian::EighteenDigits exact = trevian::LibraryEighteenDigits(value);
                    if (!fast || *fast != exact ||
                        trevian::FloatEighteenDigits(std::bit_cast<float>(bits)) != exact) {
                        if (mismatches.fetch_add(1) < 10) {
                            std::fprintf(stderr, "mismatch at %a\n", value);
                        }
                    }
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%u floats on %u threads in %.1f s: %llu mismatches\n", count - 1, threads,
                elapsed.count(), static_cast<unsigned long long>(mismatches.load()));
    return mismatches.load() == 0 ? 0 : 1;
}
