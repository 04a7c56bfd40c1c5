#pragma once

// Small helpers shared by veskar-cli's unit tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture/frame.h"
#include "cli/time_text.h"

namespace veskar::cli::testing {

using Bytes = std::vector<std::uint8_t>;

inline Frame FrameOf(const Bytes& bytes) {
    return Frame{bytes.data(), static_cast<std::int32_t>(bytes.size())};
}

// "HDR" followed by the frame's bytes.
inline Bytes Framed(const Bytes& frame) {
    Bytes stream = {0x48, 0x44, 0x52};
    stream.insert(stream.end(), frame.begin(), frame.end());
    return stream;
}

// A folder of its own for the running test, emptied and removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("veskar_cli_") + test->test_suite_name() + "_" +
                           test->name() + "_" + std::to_string(getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        path_ = ::testing::TempDir() + name;
        std::system(("rm -rf '" + path_ + "' && mkdir -p '" + path_ + "'").c_str());
    }
    ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    ASSERT_TRUE(file.good()) << path;
}

inline bool FileExists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// 2026-12-11 09:05:03.250000 UTC.
inline constexpr Timestamp kMorning{1796979903, 250000};

// Pins the local time zone for the test's lifetime (POSIX TZ strings need no zone database).
class PinnedZone {
  public:
    explicit PinnedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone() {
        if (saved_.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", saved_.c_str(), 1);
        }
        tzset();
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

  private:
    std::string saved_;
};

}  // namespace veskar::cli::testing
