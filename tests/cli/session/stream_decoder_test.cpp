#include "cli/session/stream_decoder.h"

#include <gtest/gtest.h>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::Framed;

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

// What a bridge's held tail looks like to the decoder, and what only looks like it. A step is a
// read of bytes at a time in ms, or a quiet tick (no bytes); the decoder watches for 60 ms (the
// quiet time of 10 ms and 50 more).
TEST(StreamDecoderCutsTest, BytesWithoutAMarkerRightAfterAQuietCloseCountOncePerFrame) {
    struct Step {
        int atMs;
        Bytes bytes;  // none: a quiet tick
    };
    const Step quiet{0, {}};
    const Bytes frame = Framed({0xA1, 0x01, 0x02, 0x03});
    struct Counted {
        std::int64_t cuts;
        std::int64_t firstSeq;  // of the first one, and its gap
        int firstGapMs;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        Counted counted;
        bool watching = true;
    } cases[] = {
        // The gap counts from the read that brought the frame's last bytes.
        {"a frame's held tail",
         {{0, frame}, {5, {0x04}}, quiet, {21, {0x05, 0x06}}, quiet},
         {1, 1, 16}},
        {"a tail over two reads",
         {{0, frame}, quiet, {16, {0x04}}, {17, Framed({0xA0})}, quiet},
         {1, 1, 16}},
        {"a tail shorter than a marker",
         {{0, frame}, quiet, {20, {0x48, 0x44}}, quiet},
         {1, 1, 20}},
        {"only the marker before the quiet time",
         {{0, {0x48, 0x44, 0x52}}, quiet, {16, {0xA1, 0x01}}, quiet},
         {1, 0, 16}},
        {"at the end of the watch", {{0, frame}, quiet, {60, {0x04}}, quiet}, {1, 1, 60}},
        {"two frames cut, the first one told",
         {{0, frame}, quiet, {16, {0x04}}, quiet, {200, frame}, quiet, {230, {0x05}}, quiet},
         {2, 1, 16}},
        {"a new frame after a pause", {{0, frame}, quiet, {16, Framed({0xA0})}, quiet}, {0, 0, 0}},
        {"a marker over two reads",
         {{0, frame}, quiet, {16, {0x48}}, {17, {0x44, 0x52, 0xA0}}, quiet},
         {0, 0, 0}},
        {"garbage after silence", {{0, frame}, quiet, {61, {0x04}}, quiet}, {0, 0, 0}},
        {"the line's first bytes", {{0, {0x01, 0x02}}, quiet}, {0, 0, 0}},
        {"garbage right after garbage",
         {{0, frame}, quiet, {200, {0x01, 0x02, 0x03}}, quiet, {216, {0x04}}, quiet},
         {0, 0, 0}},
        {"not watched (a file)", {{0, frame}, quiet, {16, {0x04}}, quiet}, {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        StreamDecoder decoder([](const CapturedFrame&) {});
        if (c.watching) decoder.WatchForCuts(std::chrono::milliseconds(60));
        for (const Step& step : c.steps) {
            if (step.bytes.empty()) {
                decoder.QuietTick();
            } else {
                decoder.AddBytes(step.bytes.data(), step.bytes.size(),
                                 Timestamp{100, step.atMs * 1000});
            }
        }
        EXPECT_EQ(decoder.SuspectedCuts(), c.counted.cuts) << c.what;
        ASSERT_EQ(decoder.FirstSuspectedCut().has_value(), c.counted.cuts > 0) << c.what;
        if (c.counted.cuts == 0) continue;
        EXPECT_EQ(decoder.FirstSuspectedCut()->seq, c.counted.firstSeq) << c.what;
        EXPECT_EQ(decoder.FirstSuspectedCut()->gapMs, c.counted.firstGapMs) << c.what;
    }
}

}  // namespace
}  // namespace veskar::cli
