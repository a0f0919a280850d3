#pragma once

#include <thread>

namespace trevian {

// Reads the system's font configuration (fontconfig's XML files and font caches, a third of the
// start-up) on a thread of its own, so that it overlaps the connection to the display. Qt finds
// it read when the first font is looked for; Wait() before that, so that the two never both read.
class FontConfigurationReader {
public:
    // Starts reading, unless the QApplication about to be made would change the environment while
    // fontconfig reads it; then, or without a thread to read on, Qt reads it when it first needs it.
    FontConfigurationReader();
    // Waits for the reading to end, if it has not.
    ~FontConfigurationReader();

    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    // Whether the configuration is being read on the reader's thread.
    bool Reading() const;

    // Returns once the configuration is read; at once after the first call.
    void Wait();

private:
    std::thread reading_;
};

} // namespace trevian
