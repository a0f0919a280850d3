#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace trevian::testing {

// An empty folder of its own for a test, removed with all it holds when the object goes. mkdtemp
// (on Windows, a random name that only this call made) gives the name, so no two processes share
// it: ctest runs the same test in the C and the Russian locale at once, and several test processes
// side by side. It lies under gtest's temporary folder (TEST_TMPDIR, else TMPDIR, else /tmp).
class TestFolder {
public:
    // `purpose` is only a part of the name, to tell whose folder a leftover is.
    explicit TestFolder(std::string_view purpose = "test") {
        std::string pattern = ::testing::TempDir();
        // Windows' temporary folder ends in its own separator, which a name then follows as such.
        if (pattern.empty() || (pattern.back() != '/' && pattern.back() != '\\')) {
            pattern += '/';
        }
        pattern += "trevian-";
        pattern += purpose;
#ifdef _WIN32
        // Windows has no mkdtemp: a random name, kept only when this call is the one that made it.
        std::random_device random;
        for (int attempt = 0;; ++attempt) {
            const std::filesystem::path candidate = pattern + "-" + std::to_string(random());
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                path_ = candidate;
                return;
            }
            if (error || attempt == 100) {
                throw std::system_error(error, "create_directory " + candidate.string());
            }
        }
#else
        pattern += "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
#endif
    }
    ~TestFolder() {
        std::error_code ignored;
        // A test may leave a part read-only: the files in it are removed all the same.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A name in the folder, given in UTF-8 (on Windows a narrow name would be taken in the ANSI
    // code page); the file is not made.
    std::filesystem::path File(std::string_view name) const {
#ifdef _WIN32
        return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
        return path_ / name;
#endif
    }

private:
    std::filesystem::path path_;
};

} // namespace trevian::testing
