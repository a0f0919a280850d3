#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace trevian::batch {

// A one-line progress bar on standard error, redrawn at most ten times a second: rows read
// while the input is read, then series done, series per second and the time left. Silent when
// disabled.
class Progress {
public:
    explicit Progress(bool enabled, std::FILE* stream = stderr);
    ~Progress();

    void Reading(std::uint64_t rows);
    void Running(std::uint64_t done, std::uint64_t total);
    // Clears the line, so that what follows starts at its beginning.
    void Finish();

private:
    bool Due();

    bool enabled_;
    std::FILE* stream_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
    std::chrono::steady_clock::time_point runStart_{};
    bool running_ = false;
};

// "1 234 567": digit groups as Russian texts write them.
std::string GroupedNumber(std::uint64_t value);

} // namespace trevian::batch
