// The plain I2C device with its pointer of 0, 1 or 2 bytes, and a chip described register by
// register in a map (examples/custom-sensor.toml).

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOf;
using testing::MapOfEntries;
using testing::ReadExample;

TEST(RegistersTest, PlainI2cWithItsPointer) {
    ExpectTexts({},
                {
                    {{"S<12:w>05"}, "register 0x05"},
                    {{"S<12:w>05", "S<12:r>AB CD"}, "read register 0x05: AB CD"},
                    {{"S<12:w>05 AB CD"}, "write register 0x05: AB CD"},
                    // Alone, a read may come from anywhere: many devices step their pointer on.
                    {{"S<12:r>AB"}, "read: AB"},
                    {{"S<12:w>05", "S<13:w>00", "S<12:r>AB"}, "read: AB"},
                    {{"S<12:w>05", "S<12:r>0 1 2 3 4 5 6 7 8 9 A B C D E F 10 11"},
                     "read register 0x05: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ... (18 "
                     "bytes)"},
                });
    ExpectTexts(MapOfEntries({"12=i2c,pointer=2"}),
                {
                    {{"S<12:w>01 05", "S<12:r>AB CD"}, "read register 0x0105: AB CD"},
                    {{"S<12:w>01"}, "write 01 !! 1 byte where the register pointer has 2"},
                });
    ExpectTexts(MapOfEntries({"12=i2c,pointer=0"}), {
                                                        {{"S<12:w>05 06"}, "write: 05 06"},
                                                        {{"S<12:w>05", "S<12:r>AB"}, "read: AB"},
                                                    });
    Bus bus;
    bus.Feed("S<12:w>05");
    const DecodedFrame& read = bus.Feed("S<12:r>AB CD");
    EXPECT_EQ(read.raw, "ABCD");
    EXPECT_EQ(read.command, 5U);
    EXPECT_EQ(read.op, Op::Read);
    EXPECT_EQ(read.device, "i2c");
}

TEST(RegistersTest, TheExampleSensorMap) {
    ExpectTexts(
        MapOf(ReadExample("custom-sensor.toml")),
        {
            // 0x0C80 = 3200 x 1/128 °C = 25.0; 0xF380 = -3200: -25.0.
            {{"S<44:w>00", "S<44:r>0C 80"}, "TEMPERATURE = 25.0 °C (0x0C80)"},
            {{"S<44:w>00", "S<44:r>F3 80"}, "TEMPERATURE = -25.0 °C (0xF380)"},
            // 5000 x 0.01 = 50.0 %.
            {{"S<44:w>01", "S<44:r>13 88"}, "HUMIDITY = 50.0 % (0x1388)"},
            {{"S<44:w>02", "S<44:r>09"}, "STATUS = 0x09: READY, MODE=continuous"},
            {{"S<44:w>02 0D"}, "write STATUS = 0x0D: READY, MODE=3"},
            {{"S<44:w>02 04"}, "write STATUS = 0x04: MODE=single"},
            {{"S<44:w>03", "S<44:r>12"}, "FIRMWARE = 12"},
            {{"S<44:w>03", "S<44:r>1A"}, "FIRMWARE = 0x1A !! not BCD: a nibble above 9"},
            {{"S<44:w>10", "S<44:r>43 4C 2D 31 00"}, "MODEL = \"CL-1\""},
            {{"S<44:w>00", "S<44:r>0C"}, "TEMPERATURE = 0C !! too few bytes: 1 of 2"},
            {{"S<44:w>01", "S<44:r>13 88 00"}, "HUMIDITY = 50.0 % (0x1388) (+1 bytes after it)"},
            {{"S<44:w>20", "S<44:r>01"}, "register 0x20: 01"},
            {{"S<44:w>00"}, "TEMPERATURE"},
        });
    Bus bus(MapOf(ReadExample("custom-sensor.toml")));
    bus.Feed("S<44:w>02");
    const DecodedFrame& status = bus.Feed("S<44:r>09");
    EXPECT_EQ(status.name, "STATUS");
    EXPECT_EQ(status.device, "climate");
    EXPECT_EQ(status.type, "registers");
    EXPECT_EQ(status.flags, std::vector<std::string_view>{"READY"});
    bus.Feed("S<44:w>00");
    const DecodedFrame& temperature = bus.Feed("S<44:r>0C 80");
    EXPECT_EQ(temperature.value, "25");
    EXPECT_EQ(temperature.unit, "°C");
    // The pointer stays: a later read alone is the same register.
    bus.Feed("S<50:w>00");
    EXPECT_EQ(bus.Feed("S<44:r>0C 40").text, "TEMPERATURE = 24.5 °C (0x0C40)");
}

TEST(RegistersTest, FormatsAndByteOrder) {
    ExpectTexts(MapOf(R"(
[[device]]
address = 0x30
type = "registers"
pointer = 2
byte_order = "little"
[[device.register]]
pointer = 0x0102
name = "POWER"
width = 16
format = "linear11"
unit = "W"
[[device.register]]
pointer = 0x0200
name = "COUNT"
width = 24
[[device.register]]
pointer = 0x0300
name = "RAW"
width = 32
format = "hex"
[[device.register]]
pointer = 0x0400
name = "TEMP12"
width = 16
signed = true
shift = 4
scale = 0.0625
offset = -0.5
unit = "degC"
)"),
                {
                    // The pointer, too, is little-endian: 02 01 is 0x0102. 0xD280 is 10.0 W.
                    {{"S<30:w>02 01", "S<30:r>80 D2"}, "POWER = 10.0 W"},
                    {{"S<30:w>00 02", "S<30:r>01 02 03"}, "COUNT = 197121"},
                    {{"S<30:w>00 03", "S<30:r>01 02 03 04"}, "RAW = 0x04030201"},
                    // 0xE700 >> 4 = -400, x 0.0625 = -25, - 0.5.
                    {{"S<30:w>00 04", "S<30:r>00 E7"}, "TEMP12 = -25.5 °C (0xE700)"},
                });
}

TEST(RegistersTest, ADeviceWithoutPointerHasOneRegister) {
    ExpectTexts(MapOf(R"(
[[device]]
address = 0x20
type = "registers"
pointer = 0
[[device.register]]
name = "PINS"
fields = [ { name = "LED", bits = 0 }, { name = "BUTTON", bits = 7 } ]
)"),
                {
                    {{"S<20:w>01"}, "write PINS = 0x01: LED"},
                    {{"S<20:r>80"}, "PINS = 0x80: BUTTON"},
                });
}

}  // namespace
}  // namespace veskar::decode
