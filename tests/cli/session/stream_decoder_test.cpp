#include "cli/session/stream_decoder.h"

#include <gtest/gtest.h>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::Bytes;

struct Seen {
    std::int64_t seq;
    Bytes bytes;
    Timestamp time;
    bool damaged;
    friend bool operator==(const Seen&, const Seen&) = default;
};

class StreamDecoderTest : public ::testing::Test {
  protected:
    void Add(const Bytes& bytes, Timestamp time) {
        decoder_.AddBytes(bytes.data(), bytes.size(), time);
    }

    std::vector<Seen> seen_;
    StreamDecoder decoder_{[this](const CapturedFrame& f) {
        seen_.push_back(
            {f.seq, Bytes(f.frame.bytes, f.frame.bytes + f.frame.length), f.time, f.damaged});
    }};
};

constexpr Timestamp kFirst{100, 1};
constexpr Timestamp kSecond{100, 2};
constexpr Timestamp kThird{100, 3};

TEST_F(StreamDecoderTest, WorkedExampleFrameByFrame) {
    // 78 precedes the first marker; 48 44 at the end of the first read is half a marker.
    Add({0x78, 0x48, 0x44, 0x52, 0xA0, 0x01, 0x02, 0x48, 0x44}, kFirst);
    EXPECT_TRUE(seen_.empty());
    Add({0x52, 0xA1, 0x05}, kSecond);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0], (Seen{1, {0xA0, 0x01, 0x02}, kFirst, false}));
    decoder_.QuietTick();
    ASSERT_EQ(seen_.size(), 2u);
    // The second frame's address byte arrived with the second read.
    EXPECT_EQ(seen_[1], (Seen{2, {0xA1, 0x05}, kSecond, false}));
    EXPECT_EQ(decoder_.BytesReceived(), 12u);
    EXPECT_EQ(decoder_.BytesOutsideFrames(), 1u);
    EXPECT_FALSE(decoder_.HasPendingBytes());
}

TEST_F(StreamDecoderTest, EmptyFramesTakeNoNumberAndStrayBytesBelongToNoFrame) {
    // Markers back to back, a lone address byte, then stray bytes after a quiet tick.
    Add({0x48, 0x44, 0x52, 0x48, 0x44, 0x52, 0x48, 0x44, 0x52, 0xA0}, kFirst);
    Add({0x48, 0x44, 0x52, 0x91, 0x19, 0x80}, kSecond);
    decoder_.QuietTick();
    Add({0x01, 0x02, 0x03, 0x48, 0x44, 0x52}, kThird);
    decoder_.QuietTick();  // a lone marker gives no frame
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0], (Seen{1, {0xA0}, kFirst, false}));
    EXPECT_EQ(seen_[1], (Seen{2, {0x91, 0x19, 0x80}, kSecond, false}));
    EXPECT_EQ(decoder_.LastSeq(), 2);
    EXPECT_EQ(decoder_.BytesOutsideFrames(), 6u);
}

TEST_F(StreamDecoderTest, AFrameTakesTheTimeOfTheReadThatBroughtItsFirstByte) {
    // Three reads: a frame spread over the first two, one in the third closed by a quiet tick.
    Add({0x48, 0x44, 0x52, 0xA0}, kFirst);
    Add({0x01, 0x02, 0x48, 0x44, 0x52}, kSecond);
    Add({0xA1, 0x48, 0x44, 0x52, 0xA0, 0x07}, kThird);
    decoder_.QuietTick();
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].time, kFirst);
    EXPECT_EQ(seen_[1].time,
              kThird);  // its marker came with the second read, its address byte later
    EXPECT_EQ(seen_[2].time, kThird);
}

TEST_F(StreamDecoderTest, ALossMarksTheFrameBeingReceived) {
    Add({0x48, 0x44, 0x52, 0xA0, 0x01, 0x48, 0x44, 0x52, 0xA1}, kFirst);
    decoder_.MarkLoss();  // while A1 ... is being received
    Add({0x02, 0x48, 0x44, 0x52, 0x48, 0x44, 0x52, 0xA0}, kSecond);
    decoder_.QuietTick();
    decoder_.MarkLoss();  // between frames: the next frame is marked
    Add({0x48, 0x44, 0x52, 0xB0}, kThird);
    decoder_.QuietTick();
    ASSERT_EQ(seen_.size(), 4u);
    EXPECT_FALSE(seen_[0].damaged);  // A0 01, closed before the loss
    EXPECT_TRUE(seen_[1].damaged);   // A1 02
    EXPECT_FALSE(seen_[2].damaged);  // A0, after an empty frame
    EXPECT_TRUE(seen_[3].damaged);   // B0
}

}  // namespace
}  // namespace veskar::cli
