#pragma once

#include <atomic>
#include <string>

namespace trevian::exchange {

// The bytes of a series file, read within kMaxSeriesInputBytes: the one bounded read of an input
// file for the windows and the batch. Only a regular file is read (a pipe, device or socket is
// refused before it is opened, and again if one took the file's place meanwhile, so nothing
// waits for a writer). When stop is given and becomes true, the reading ends with EAbort. Throws
// EInputError, "Не удалось открыть файл «path»: …".
std::string ReadSeriesBytes(const std::string& path, const std::atomic<bool>* stop = nullptr);

} // namespace trevian::exchange
