// The real-time clocks: the BCD time registers as one date and time, 12-hour mode, clock halt,
// the pointer stepping on with each byte, and the DS3231's own registers.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOfEntries;

TEST(RtcTest, TimeRegistersReadAsOneDateAndTime) {
    ExpectTexts(
        MapOfEntries({"68=ds1307"}),
        {
            {{"S<68:w>00", "S<68:r>07 03 14 05 11 12 26"}, "read 2026-12-11 14:03:07, day 5"},
            // Bit 7 of the seconds: the DS1307's clock is halted.
            {{"S<68:w>00", "S<68:r>87 03 14 05 11 12 26"},
             "read 2026-12-11 14:03:07, clock halted, day 5"},
            // Hours 0x62: 12-hour mode (bit 6), PM (bit 5), 2 o'clock: 14:03.
            {{"S<68:w>00", "S<68:r>07 03 62"}, "read 14:03:07 (12-hour mode, PM)"},
            // 0x52: 12 AM is 00.
            {{"S<68:w>00", "S<68:r>07 03 52"}, "read 00:03:07 (12-hour mode, AM)"},
            {{"S<68:w>04", "S<68:r>11 12 26"}, "read 2026-12-11"},
            {{"S<68:w>00 00 30 09 02 01 01 27"}, "write 2027-01-01 09:30:00, day 2"},
            {{"S<68:w>00 80"}, "write Seconds = 0 (clock halted)"},
            {{"S<68:w>00", "S<68:r>5A 03 14"},
             "read time registers 5A 03 14 !! not a valid date or time: a field is not BCD or "
             "out of range"},
            {{"S<68:w>07", "S<68:r>10"}, "read Control = 0x10 (SQWE; square wave 1 Hz)"},
            // The pointer wraps from 0x3F to 0x00.
            {{"S<68:w>3E", "S<68:r>AA BB 07 03"},
             "read Seconds = 7, Minutes = 3, RAM 0x3E-0x3F: AA BB"},
            {{"S<68:w>08 01 02 03"}, "write RAM 0x08-0x0A: 01 02 03"},
        });
    Bus bus(MapOfEntries({"68=ds1307"}));
    bus.Feed("S<68:w>00");
    const DecodedFrame& time = bus.Feed("S<68:r>07 03 14 05 11 12 26");
    EXPECT_EQ(time.value, "2026-12-11 14:03:07");
    EXPECT_EQ(time.valueKind, ValueKind::Text);
    EXPECT_EQ(time.command, 0U);
    // Seven bytes stepped the pointer on to the control register.
    EXPECT_EQ(bus.Feed("S<68:r>13").text, "read Control = 0x13 (SQWE; square wave 32.768 kHz)");
    bus.Feed("S<68:w>00");
    EXPECT_EQ(bus.Feed("S<68:r>07 03 14").value, "14:03:07");
}

TEST(RtcTest, Ds3231) {
    ExpectTexts(
        MapOfEntries({"68=ds3231"}),
        {
            // Whole degrees, then quarters in bits 7-6: 25 + 1 x 0.25; 0xF6C0 >> 6 = -37 quarters.
            {{"S<68:w>11", "S<68:r>19 40"}, "read Temperature = 25.25 °C"},
            {{"S<68:w>11", "S<68:r>F6 C0"}, "read Temperature = -9.25 °C"},
            // Bit 7 of the month: the next century.
            {{"S<68:w>04", "S<68:r>01 81 00"}, "read 2100-01-01"},
            {{"S<68:w>0E", "S<68:r>1C 88"},
             "read Control = 0x1C (INTCN; square wave 8.192 kHz), Status = 0x88 (OSF, EN32KHZ)"},
            {{"S<68:w>10", "S<68:r>FE"}, "read AgingOffset = -2"},
            // Seconds bit 7 means nothing here.
            {{"S<68:w>00", "S<68:r>07 03 14"}, "read 14:03:07"},
        });
}

}  // namespace
}  // namespace veskar::decode
