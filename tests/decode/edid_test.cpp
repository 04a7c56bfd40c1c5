// EDID over DDC: the 128-byte blocks checked whole (header, checksum) however they were read,
// with the maker and product, and the segment pointer at 0x30 for blocks 2 and up.

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::Bytes;
using testing::MapOfEntries;
using testing::RowOf;

// Makes the block's bytes sum to 0 with its last byte.
void SetChecksum(Bytes& block) {
    const int sum = std::accumulate(block.begin(), block.end() - 1, 0);
    block[127] = static_cast<std::uint8_t>(-sum);
}

// A base block: maker "DEL" (4, 5, 12 as 5-bit letters: 0x10AC), product 0xA0C3, serial
// 12345678 (0x00BC614E), week 12 of 2019 (1990 + 29), EDID 1.4, one extension.
Bytes BaseBlock() {
    Bytes block(128, 0);
    const Bytes start = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0xAC,
                         0xC3, 0xA0, 0x4E, 0x61, 0xBC, 0x00, 12,   29,   1,    4};
    std::copy(start.begin(), start.end(), block.begin());
    block[126] = 1;
    SetChecksum(block);
    return block;
}

Bytes ExtensionBlock() {
    Bytes block(128, 0x11);
    block[0] = 0x02;  // CTA-861
    SetChecksum(block);
    return block;
}

constexpr std::string_view kBaseText =
    "block 0: DEL product 0xA0C3, serial 12345678, made 2019 week 12, EDID 1.4, 1 extension, "
    "checksum ok";

TEST(EdidTest, ABlockReadWholeIsChecked) {
    Bus bus(MapOfEntries({"50=edid"}));
    EXPECT_EQ(bus.Feed("S<50:w>00").text, "set offset 0x00");
    const DecodedFrame& read = bus.Feed(RowOf(0x50, true, BaseBlock()));
    EXPECT_EQ(read.text, "read 128 bytes at 0x00; " + std::string(kBaseText));
    EXPECT_EQ(read.value, "DEL A0C3");
    EXPECT_EQ(read.length, 128U);
    EXPECT_TRUE(read.with);

    Bytes damaged = BaseBlock();
    damaged[50] ^= 0x01;
    bus.Feed("S<50:w>00");
    EXPECT_EQ(testing::Shown(bus.Feed(RowOf(0x50, true, damaged))),
              "read 128 bytes at 0x00; block 0: DEL product 0xA0C3, serial 12345678, made 2019 "
              "week 12, EDID 1.4, 1 extension, checksum bad !! block 0 sums to 0x01, not 0");

    Bytes headless = BaseBlock();
    headless[0] = 0x01;
    SetChecksum(headless);
    bus.Feed("S<50:w>00");
    EXPECT_EQ(testing::Shown(bus.Feed(RowOf(0x50, true, headless))),
              "read 128 bytes at 0x00; block 0: no EDID header, checksum ok !! block 0 does not "
              "start with the EDID header 00 FF FF FF FF FF FF 00");
}

TEST(EdidTest, ABlockReadInPiecesIsCheckedWithItsLastPiece) {
    Bus bus(MapOfEntries({"50=edid"}));
    const Bytes block = BaseBlock();
    bus.Feed("S<50:w>00");
    for (std::size_t at = 0; at < 128; at += 16) {
        const DecodedFrame& piece =
            bus.Feed(RowOf(0x50, true, Bytes(block.begin() + at, block.begin() + at + 16)));
        char offset[8];
        std::snprintf(offset, sizeof offset, "0x%02zX", at);
        std::string expected = "read 16 bytes at " + std::string(offset);
        if (at == 112) expected += "; " + std::string(kBaseText);
        EXPECT_EQ(piece.text, expected);
    }
}

TEST(EdidTest, TheSegmentPointerSelectsBlocksForOneRead) {
    Bus bus(MapOfEntries({"50=edid"}));
    const DecodedFrame& segment = bus.Feed("S<30:w>01");
    EXPECT_EQ(segment.text, "segment 1 (blocks 2 and 3) for the next read");
    EXPECT_EQ(segment.device, "edid");
    bus.Feed("S<50:w>00");
    EXPECT_EQ(bus.Feed(RowOf(0x50, true, ExtensionBlock())).text,
              "read 128 bytes at 0x00 of segment 1; block 2: CTA-861 extension, checksum ok");
    // The pointer went back to segment 0 after that read.
    bus.Feed("S<50:w>80");
    EXPECT_EQ(bus.Feed(RowOf(0x50, true, ExtensionBlock())).text,
              "read 128 bytes at 0x80; block 1: CTA-861 extension, checksum ok");
    // Both blocks of a segment in one read.
    Bytes both = BaseBlock();
    const Bytes extension = ExtensionBlock();
    both.insert(both.end(), extension.begin(), extension.end());
    bus.Feed("S<50:w>00");
    EXPECT_EQ(bus.Feed(RowOf(0x50, true, both)).text,
              "read 256 bytes at 0x00; " + std::string(kBaseText) +
                  "; block 1: CTA-861 extension, checksum ok");
}

TEST(EdidTest, WithoutAnEntry0x30And0x50ArePlainDevices) {
    Bus bus;
    EXPECT_EQ(bus.Feed("S<30:w>01").type, "i2c");
    // With an entry at 0x30 of its own, the EDID does not take it.
    Bus mapped(MapOfEntries({"50=edid", "30=24c02"}));
    EXPECT_EQ(mapped.Feed("S<30:w>01").type, "24c02");
}

}  // namespace
}  // namespace veskar::decode
