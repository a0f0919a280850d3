/*
 * Draws a single terminal line that is rewritten in place, first with a count of rows, then with a
 * bar, a rate and a time left. Both drawing calls pass through one time limit, whose state also
 * tells Finish whether there is a line to erase. That state is changed without a lock, so calls
 * must not overlap.
 */
#include "batch/Progress.h"

#include <string>

namespace trevian::batch {

namespace {

constexpr int BarWidth = 24;

// Rounds to whole seconds before splitting, so 59.6 gives "1:00" and not "0:60".
std::string Duration(double seconds) {
    const auto total = static_cast<std::uint64_t>(seconds + 0.5);
    char buffer[32];
    if (total >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu:%02llu",
                      static_cast<unsigned long long>(total / 3600),
                      static_cast<unsigned long long>(total / 60 % 60),
                      static_cast<unsigned long long>(total % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%llu:%02llu",
                      static_cast<unsigned long long>(total / 60),
                      static_cast<unsigned long long>(total % 60));
    }
    return buffer;
}

} // namespace

std::string GroupedNumber(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes where the digits left are a multiple of three: for 1234567, before indexes
        // 1 and 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += ' ';
        }
        text += digits[i];
    }
    return text;
}

Progress::Progress(bool enabled, std::FILE* stream) : enabled_(enabled), stream_(stream) {}

Progress::~Progress() {
    Finish();
}

bool Progress::Due() {
    if (!enabled_) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // Until something is drawn, `last_` is not consulted, so the first draw is immediate.
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) {
        return false;
    }
    last_ = now;
    drawn_ = true;
    return true;
}

void Progress::Reading(std::uint64_t rows) {
    if (Due()) {
        std::fprintf(stream_, "\r\x1b[2Kчтение: %s строк", GroupedNumber(rows).c_str());
        std::fflush(stream_);
    }
}

void Progress::Running(std::uint64_t done, std::uint64_t total) {
    // The clock starts at the first call here, which keeps reading time out of the rate.
    if (!running_) {
        running_ = true;
        runStart_ = std::chrono::steady_clock::now();
    }
    // The last update is drawn even inside the 100 ms limit, so the bar ends full; a disabled bar
    // also gets past this test then, hence the next one.
    if (!Due() && done != total) {
        return;
    }
    if (!enabled_) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart_).count();
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    // `done` must not exceed `total`: the dots' count and the unsigned `total - done` would wrap.
    const int filled = total == 0 ? BarWidth : static_cast<int>(BarWidth * done / total);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(BarWidth - filled), '.');
    std::string left = "—";
    if (rate > 0) {
        left = Duration(static_cast<double>(total - done) / rate);
    }
    std::fprintf(stream_, "\r\x1b[2K[%s] %s из %s рядов, %s в секунду, осталось %s", bar.c_str(),
                 GroupedNumber(done).c_str(), GroupedNumber(total).c_str(),
                 GroupedNumber(static_cast<std::uint64_t>(rate)).c_str(), left.c_str());
    std::fflush(stream_);
}

void Progress::Finish() {
    if (enabled_ && drawn_) {
        std::fprintf(stream_, "\r\x1b[2K");
        std::fflush(stream_);
        // Makes a second call, such as the destructor's, write nothing.
        drawn_ = false;
    }
}

} // namespace trevian::batch
