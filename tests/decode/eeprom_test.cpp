// The 24Cxx EEPROMs: word addresses of one or two bytes, offset bits in the I2C address, page
// wrap, and the address the chip holds, carried from access to access.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOfEntries;

TEST(EepromTest, WriteAcknowledgePollingAndRandomRead) {
    Bus bus(MapOfEntries({"50=24c32"}));
    const DecodedFrame& write = bus.Feed("S<50:w>00 10 DE AD BE EF");
    EXPECT_EQ(write.text, "write 4 bytes at 0x0010");
    EXPECT_EQ(write.op, Op::Write);
    EXPECT_EQ(write.command, 0x10U);
    EXPECT_EQ(write.length, 4U);
    EXPECT_EQ(write.raw, "DEADBEEF");
    for (int poll = 0; poll < 3; ++poll) {
        EXPECT_EQ(bus.Feed("S<50:w>").text,
                  "address only: acknowledge polling after the write, a quick command, or a probe "
                  "nobody answered");
    }
    EXPECT_EQ(bus.Feed("S<50:w>00 10").text, "set address 0x0010");
    const std::int64_t opening = bus.LastSeq();
    const DecodedFrame& read = bus.Feed("S<50:r>DE AD BE EF");
    EXPECT_EQ(read.text, "read 4 bytes at 0x0010");
    EXPECT_EQ(read.with, opening);
    EXPECT_EQ(read.length, 4U);
    // The chip now holds 0x0014: a read alone continues there.
    EXPECT_EQ(bus.Feed("S<50:r>00").text, "read 1 byte at 0x0014 (current address)");
    EXPECT_EQ(bus.Feed("S<50:r>00 00").text, "read 2 bytes at 0x0015 (current address)");
    // After reads, an address-only frame is no longer likely polling.
    EXPECT_EQ(bus.Feed("S<50:w>").text,
              "address only: a quick command, a probe nobody answered, or acknowledge polling");
}

TEST(EepromTest, ThePointerWidthComesFromTheType) {
    // The same frame: "at 0x0010" on a 24C32, "0x10 and one more byte at 0x00" on a 24C02.
    ExpectTexts(MapOfEntries({"50=24c32"}), {{{"S<50:w>00 10 AA"}, "write 1 byte at 0x0010"}});
    ExpectTexts(MapOfEntries({"50=24c02"}), {{{"S<50:w>00 10 AA"}, "write 2 bytes at 0x00"}});
    ExpectTexts(MapOfEntries({"50=24c32"}),
                {{{"S<50:w>00"},
                  "write of a 1-byte address to a chip that takes 2 !! incomplete word address"}});
}

TEST(EepromTest, SmallChipsTakeOffsetBitsFromTheAddress) {
    Bus bus(MapOfEntries({"50=24c16"}));
    // 0x53 is block 3: offset 0x3F0.
    EXPECT_EQ(bus.Feed("S<53:w>F0 01 02").text, "write 2 bytes at 0x03F0");
    EXPECT_EQ(bus.Feed("S<53:w>F0 01 02").device, "24c16");
    EXPECT_EQ(bus.Text({"S<57:w>FF", "S<57:r>AA"}), "read 1 byte at 0x07FF");
    // Reads roll over from the end of the 2 KiB to the start, whichever block address reads.
    EXPECT_EQ(bus.Feed("S<50:r>BB").text, "read 1 byte at 0x0000 (current address)");
    // 0x58 is not the chip.
    EXPECT_EQ(bus.Feed("S<58:w>00 01").type, "i2c");
}

TEST(EepromTest, PageWritesWrap) {
    Bus bus(MapOfEntries({"50=24c32"}));
    // 32-byte pages: 0x1E and 0x1F, then 0x00 and 0x01 of the same page.
    EXPECT_EQ(bus.Feed("S<50:w>00 1E 01 02 03 04").text,
              "write 4 bytes at 0x001E, wraps to 0x0000 inside its 32-byte page");
    EXPECT_EQ(bus.Feed("S<50:r>03").text, "read 1 byte at 0x0002 (current address)");
    ExpectTexts(MapOfEntries({"50=24c02"}),
                {{{"S<50:w>00 1 2 3 4 5 6 7 8 9 A"},
                  "write 10 bytes at 0x00, wraps to 0x00 inside its 8-byte page (only the last "
                  "bytes stay)"}});
}

TEST(EepromTest, TheAddressIsKnownOnlyOnceSeen) {
    Bus bus(MapOfEntries({"50=24c64"}));
    EXPECT_EQ(bus.Feed("S<50:r>12").text, "read 1 byte (current address unknown)");
    bus.Feed("S<50:w>01 00");
    // Another frame between: not one transaction, but the chip kept its address.
    bus.Feed("S<48:w>00");
    const DecodedFrame& read = bus.Feed("S<50:r>12");
    EXPECT_EQ(read.text, "read 1 byte at 0x0100 (current address)");
    EXPECT_FALSE(read.with);
    // Bytes lost: the address may have moved meanwhile.
    bus.Feed("S<48:w>00", 1, true);
    EXPECT_EQ(bus.Feed("S<50:r>12").text, "read 1 byte (current address unknown)");
}

}  // namespace
}  // namespace veskar::decode
