#include "cli/input/input_source.h"

#include <gtest/gtest.h>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::TempFolder;
using testing::WriteFile;

class OpenInputTest : public ::testing::Test {
  protected:
    // What the input gives until its end; a failure fails the test.
    static std::string ReadToEnd(InputSource& input) {
        std::string bytes;
        std::uint8_t buffer[65536];
        for (;;) {
            const InputSource::ReadResult result = input.Read(buffer, sizeof buffer, 100);
            if (result.status == InputSource::ReadResult::Status::End) return bytes;
            EXPECT_NE(result.status, InputSource::ReadResult::Status::Failed) << result.error;
            if (result.status == InputSource::ReadResult::Status::Failed) return bytes;
            bytes.append(reinterpret_cast<const char*>(buffer), result.count);
        }
    }

    TempFolder folder_;
};

TEST_F(OpenInputTest, AFileIsReadWholeAndInOrder) {
    // Larger than one read of the system takes.
    std::string stored(3 << 20, '\0');
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(i * 31 % 251);
    const std::string path = folder_ / "capture.bin";
    WriteFile(path, stored);

    std::string error;
    const auto input = OpenInput(path, error);
    ASSERT_TRUE(input) << error;
    EXPECT_EQ(input->GetKind(), InputSource::Kind::File);
    EXPECT_FALSE(input->IsLive());
    EXPECT_EQ(input->Name(), path);
    EXPECT_FALSE(input->ErrorCounts());
    EXPECT_TRUE(ReadToEnd(*input) == stored);
}

TEST_F(OpenInputTest, WhatCannotBeReadIsNamed) {
    const std::string missing = folder_ / "missing.bin";
    const struct {
        std::string name;
        std::string error;  // how the error begins (the system may add its own words)
    } cases[] = {
        {missing, "cannot open " + missing + ": no such port or file"},
        {folder_.Path(), "cannot read " + folder_.Path() + ": it is a directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(OpenInput(c.name, error)) << c.name;
        EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    }
}

}  // namespace
}  // namespace veskar::cli
