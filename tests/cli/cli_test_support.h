#pragma once

// Small helpers shared by veskar-cli's unit tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/frame.h"
#include "cli/output/time_text.h"
#include "cli/read_back/input_files.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace veskar::cli::testing {

using Bytes = std::vector<std::uint8_t>;

inline Frame FrameOf(const Bytes& bytes) {
    return Frame{bytes.data(), static_cast<std::int32_t>(bytes.size())};
}

// "HDR" followed by the frame's bytes.
inline Bytes Framed(const Bytes& frame) {
    // Sized first: GCC 12 at -O3 takes growing a vector of three bytes for a copy out of its
    // bounds (-Warray-bounds).
    Bytes stream(3 + frame.size());
    stream[0] = 0x48;
    stream[1] = 0x44;
    stream[2] = 0x52;
    std::copy(frame.begin(), frame.end(), stream.begin() + 3);
    return stream;
}

// A folder of its own for the running test, in the system's folder for temporary files,
// emptied and removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        namespace fs = std::filesystem;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("veskar_cli_") + test->test_suite_name() + "_" +
                           test->name() + "_" + std::to_string(ProcessId());
        std::replace(name.begin(), name.end(), '/', '_');
        const fs::path folder = fs::temp_directory_path() / name;
        std::error_code failure;
        fs::remove_all(folder, failure);
        fs::create_directories(folder, failure);
        EXPECT_FALSE(failure) << TextOf(folder) << ": " << failure.message();
        path_ = TextOf(folder);
    }
    ~TempFolder() {
        std::error_code failure;
        std::filesystem::remove_all(PathOf(path_), failure);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    static long ProcessId() {
#ifdef _WIN32
        return _getpid();
#else
        return static_cast<long>(getpid());
#endif
    }

    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(PathOf(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(PathOf(path), std::ios::binary | std::ios::trunc);
    file << bytes;
    ASSERT_TRUE(file.good()) << path;
}

inline bool FileExists(const std::string& path) {
    std::error_code failure;
    return std::filesystem::exists(PathOf(path), failure);
}

// 2026-12-11 09:05:03.250000 UTC.
inline constexpr Timestamp kMorning{1796979903, 250000};

// Pins the local time zone for the test's lifetime (POSIX TZ strings need no zone database;
// the Windows C runtime reads the same name, offset and summer-time name, though not the rules
// after a comma).
class PinnedZone {
  public:
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        Set(zone);
    }
    ~PinnedZone() { Set(saved_.empty() ? nullptr : saved_.c_str()); }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

  private:
    // Sets TZ to `zone`, or removes it for nullptr, and has the C runtime read it again.
    static void Set(const char* zone) {
#ifdef _WIN32
        // An empty value removes the variable.
        _putenv_s("TZ", zone != nullptr ? zone : "");
        _tzset();
#else
        if (zone != nullptr) {
            setenv("TZ", zone, 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
#endif
    }

    std::string saved_;
};

}  // namespace veskar::cli::testing
