// The I/O expanders and the PWM driver: the PCF857x's pins, the MCP23017's registers as IOCON
// lays them out and steps the pointer, the PCA9685's channels as duty cycles.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOfEntries;

TEST(ExpandersTest, Pcf857xPins) {
    ExpectTexts(
        MapOfEntries({"20=pcf8574", "38=pcf8575"}),
        {
            {{"S<20:w>5A"}, "write pins = 0x5A (01011010)"},
            {{"S<20:r>FF"}, "pins = 0xFF (11111111)"},
            {{"S<20:w>01 02 03"}, "write pins = 0x01 (00000001), 0x02 (00000010), 0x03 (00000011)"},
            // Two bytes a state, port 0 first.
            {{"S<38:w>34 12"}, "write pins = 0x1234 (00010010 00110100)"},
            {{"S<38:r>34"}, "pins = 34 !! too few bytes: 1 of 2"},
        });
}

TEST(ExpandersTest, Mcp23017RegistersFollowIocon) {
    ExpectTexts(
        MapOfEntries({"21=mcp23017"}),
        {
            {{"S<21:w>00 00 00"}, "write IODIRA = 0x00 (00000000), IODIRB = 0x00 (00000000)"},
            {{"S<21:w>12", "S<21:r>5A A5"}, "GPIOA = 0x5A (01011010), GPIOB = 0xA5 (10100101)"},
            {{"S<21:w>12"}, "GPIOA"},
            // SEQOP in BANK=0: the pointer toggles between A and B.
            {{"S<21:w>0A 20", "S<21:w>12 01 02 03"},
             "write GPIOA = 0x01 (00000001), GPIOB = 0x02 (00000010), GPIOA = 0x03 "
             "(00000011)"},
        });
    Bus bus(MapOfEntries({"21=mcp23017"}));
    EXPECT_EQ(bus.Feed("S<21:w>0A A0").text, "write IOCON = 0xA0 (BANK, SEQOP)");
    // BANK=1: port A at 0x00-0x0A, port B at 0x10-0x1A; SEQOP keeps the pointer.
    EXPECT_EQ(bus.Feed("S<21:w>09").text, "GPIOA");
    EXPECT_EQ(bus.Feed("S<21:w>19 FF").text, "write GPIOB = 0xFF (11111111)");
    EXPECT_EQ(bus.Feed("S<21:w>09 01 02").text,
              "write GPIOA = 0x01 (00000001), GPIOA = 0x02 (00000010)");
}

TEST(ExpandersTest, Pca9685ChannelsAndFrequency) {
    Bus bus(MapOfEntries({"40=pca9685"}));
    // Without MODE1.AI every byte lands in the register addressed.
    EXPECT_EQ(bus.Feed("S<40:w>06 00 00").text, "write LED0_ON_L = 0x00");
    EXPECT_EQ(bus.Feed("S<40:w>00 20").text, "write MODE1 = 0x20 (AI)");
    // On at 0, off at 0x800 = 2048 of 4096: 50 %.
    const DecodedFrame& led = bus.Feed("S<40:w>06 00 00 00 08");
    EXPECT_EQ(led.text, "write LED0 = 50.0 % (on at 0, off at 2048)");
    EXPECT_EQ(led.value, "50");
    EXPECT_EQ(led.unit, "%");
    EXPECT_EQ(bus.Feed("S<40:w>0A 00 10 00 00").text, "write LED1 = 100.0 % (full on)");
    EXPECT_EQ(bus.Feed("S<40:w>FA 00 00 00 10").text, "write ALL_LED = 0.0 % (full off)");
    // 25 MHz / (4096 x 122) = 50.03 Hz.
    EXPECT_EQ(bus.Feed("S<40:w>FE 79").text,
              "write PRE_SCALE = 121 (50.0 Hz with the internal 25 MHz oscillator)");
    EXPECT_EQ(bus.Text({"S<40:w>00", "S<40:r>31"}), "MODE1 = 0x31 (AI, SLEEP, ALLCALL)");
    EXPECT_EQ(bus.Feed("S<40:w>09").text, "pointer 0x09 (LED0_OFF_H)");
}

}  // namespace
}  // namespace veskar::decode
