// The frame decoder's own rules: which frames pair into one transaction, which device decodes
// an address, and that every result is whole and valid UTF-8 whatever the bytes.

#include "decode/frame_decoder.h"

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::Bytes;
using testing::MapOf;
using testing::MapOfEntries;
using testing::ReadExample;
using testing::RowOf;

TEST(FrameDecoderTest, AWriteAndTheReadRightAfterItAreOneTransaction) {
    Bus bus(MapOfEntries({"24=pmbus,vout_mode=14"}));
    struct Case {
        std::string_view between;  // a frame between the two, or none
        std::int64_t gapMs;        // from the write to the read
        bool damaged;              // the read
        bool paired;
    };
    const Case cases[] = {
        {"", 1, false, true},           {"", 50, false, true},        {"", 51, false, false},
        {"S<48:w>00", 1, false, false}, {"S<24:w>", 1, false, false}, {"", 1, true, false},
        {"S<25:r>00", 1, false, false},
    };
    for (const Case& c : cases) {
        const DecodedFrame& opening = bus.Feed("S<24:w>8B", 100);
        EXPECT_EQ(opening.text, "READ_VOUT");
        const std::int64_t openingSeq = bus.LastSeq();
        if (!c.between.empty()) bus.Feed(c.between, 0);
        const DecodedFrame& read = bus.Feed("S<24:r>33 13", c.gapMs, c.damaged);
        if (c.paired) {
            EXPECT_EQ(read.with, openingSeq) << c.gapMs << " " << c.between;
            EXPECT_EQ(read.text, "READ_VOUT = 1.200 V (0x1333)");
        } else {
            EXPECT_FALSE(read.with) << c.gapMs << " " << c.between;
            EXPECT_EQ(read.text, "read 2 bytes without a command: 33 13");
        }
    }
}

TEST(FrameDecoderTest, ThePairingWindowIsASetting) {
    Bus bus(MapOfEntries({"50=24c32"}), DecoderSettings{5});
    bus.Feed("S<50:w>00 10");
    EXPECT_TRUE(bus.Feed("S<50:r>00", 5).with);
    bus.Feed("S<50:w>00 10");
    EXPECT_FALSE(bus.Feed("S<50:r>00", 6).with);
    // Of two writes in a row, the second opens the read.
    bus.Feed("S<50:w>00 10");
    bus.Feed("S<50:w>00 20");
    EXPECT_EQ(bus.Feed("S<50:r>00").text, "read 1 byte at 0x0020");
}

TEST(FrameDecoderTest, EachAddressHasItsDevice) {
    struct Case {
        std::string_view row;
        std::string_view type;
        std::string_view device;
    };
    const Case standard[] = {
        {"S<0B:w>08", "sbs-battery", "sbs-battery"},
        {"S<09:w>14", "sbs-charger", "sbs-charger"},
        {"S<08:w>16", "smbus-host", "smbus-host"},
        {"S<0C:r>48", "smbus-alert", "smbus-alert"},
        {"S<61:w>01", "smbus-arp", "smbus-arp"},
        {"S<50:w>00", "i2c", "i2c"},
        {"S<00:w>06", "i2c", "i2c"},
        {"S<7F:r>00", "i2c", "i2c"},
    };
    Bus bare;
    for (const Case& c : standard) {
        const DecodedFrame& result = bare.Feed(c.row);
        EXPECT_EQ(result.type, c.type) << c.row;
        EXPECT_EQ(result.device, c.device) << c.row;
    }
    // A map names its devices; a --device entry after it takes an address from it.
    DeviceMap map = MapOf(ReadExample("board.toml"));
    const DeviceMap extra = MapOfEntries({"0B=smbus,name=fuel-gauge", "48-4B=tmp102"});
    map.devices.insert(map.devices.end(), extra.devices.begin(), extra.devices.end());
    Bus bus(std::move(map));
    const Case mapped[] = {
        {"S<24:w>8B", "pmbus", "vcore"},
        {"S<0B:w>08", "smbus", "fuel-gauge"},
        {"S<48:w>00", "tmp102", "tmp102"},
        {"S<4B:w>00", "tmp102", "tmp102"},
        {"S<4C:w>00", "i2c", "i2c"},
        {"S<50:w>00 00", "24c32", "eeprom"},
        {"S<68:w>00", "ds3231", "rtc"},
        {"S<40:w>00", "ina219", "rail-12v"},
        {"S<09:w>14", "sbs-charger", "sbs-charger"},
    };
    for (const Case& c : mapped) {
        const DecodedFrame& result = bus.Feed(c.row);
        EXPECT_EQ(result.type, c.type) << c.row;
        EXPECT_EQ(result.device, c.device) << c.row;
    }
}

TEST(FrameDecoderTest, AddressOnlyFramesSayWhatTheyMayBe) {
    Bus bus;
    for (const std::string_view row : {"S<3C:w>", "S<3C:r>", "S<0B:w>", "S<24:w>"}) {
        const DecodedFrame& result = bus.Feed(row);
        EXPECT_EQ(result.op, Op::AddressOnly) << row;
        EXPECT_EQ(result.text,
                  "address only: a quick command, a probe nobody answered, or acknowledge polling")
            << row;
        EXPECT_TRUE(result.raw.empty());
    }
}

// Every frame of one to three bytes at every address, through the board's devices: each result
// has a device, a type and a text, and its texts are valid UTF-8 (the Bus checks that).
TEST(FrameDecoderTest, EveryShortFrameDecodesToAWholeResult) {
    Bus bus(MapOf(ReadExample("board.toml")));
    const Bytes patterns[] = {{}, {0x00}, {0xFF}, {0x8B}, {0x80, 0xD2}, {0xFF, 0xFF, 0xFF}};
    for (int addressByte = 0; addressByte < 256; ++addressByte) {
        for (const Bytes& data : patterns) {
            const DecodedFrame& result = bus.Feed(
                RowOf(static_cast<std::uint8_t>(addressByte >> 1), (addressByte & 1) != 0, data));
            EXPECT_FALSE(result.device.empty());
            EXPECT_FALSE(result.type.empty());
            EXPECT_FALSE(result.text.empty()) << addressByte;
        }
    }
}

}  // namespace
}  // namespace veskar::decode
