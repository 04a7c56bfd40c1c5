// PMBus: the command table's formats with their worked examples, VOUT_MODE per PAGE, DIRECT
// coefficients from the map, and PEC on the regulator of the board (0x24: writes 48, reads 49).

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOf;
using testing::MapOfEntries;
using testing::ReadExample;

TEST(PmbusTest, Linear11AndTheCommandFormats) {
    ExpectTexts(
        MapOfEntries({"24=pmbus"}),
        {
            // 0xD280: exponent 11010b = -6, mantissa 0x280 = 640; 640 / 64 = 10.0 (LTC2978).
            {{"S<24:w>88", "S<24:r>80 D2"}, "READ_VIN = 10.0 V"},
            // 0xD0F0: -6 and 240; 240 / 64 = 3.75.
            {{"S<24:w>8C", "S<24:r>F0 D0"}, "READ_IOUT = 3.75 A"},
            // 0xE25A: exponent 11100b = -4, mantissa 602; 602 / 16 = 37.625.
            {{"S<24:w>8D", "S<24:r>5A E2"}, "READ_TEMPERATURE_1 = 37.625 °C"},
            // 0xF7F8: exponent -2, mantissa 0x7F8 = -8; -8 / 4 = -2.0.
            {{"S<24:w>89", "S<24:r>F8 F7"}, "READ_IIN = -2.0 A"},
            // 0x0BE8: exponent 1, mantissa 0x3E8 = 1000; 2000 rpm.
            {{"S<24:w>90", "S<24:r>E8 0B"}, "READ_FAN_SPEED_1 = 2000.0 rpm"},
            {{"S<24:w>79", "S<24:r>42 08"}, "STATUS_WORD = 0x0842: POWER_GOOD#, OFF, CML"},
            {{"S<24:w>78", "S<24:r>00"}, "STATUS_BYTE = 0x00: none"},
            {{"S<24:w>7E", "S<24:r>A0"}, "STATUS_CML = 0xA0: INVALID_COMMAND, PEC_FAILED"},
            {{"S<24:w>7D", "S<24:r>C0"}, "STATUS_TEMPERATURE = 0xC0: OT_FAULT, OT_WARNING"},
            {{"S<24:w>99", "S<24:r>04 41 43 4D 45"}, "MFR_ID = \"ACME\""},
            {{"S<24:w>9A", "S<24:r>05 50 53 55 01 00"}, "MFR_MODEL = \"PSU\\x01\""},
            {{"S<24:w>03"}, "CLEAR_FAULTS"},
            {{"S<24:w>00 01"}, "write PAGE = 1"},
            {{"S<24:w>00 FF"}, "write PAGE = 0xFF (all pages)"},
            {{"S<24:w>01 94"}, "write OPERATION = 0x94: on, margin low (faults ignored)"},
            {{"S<24:w>19", "S<24:r>B0"}, "CAPABILITY = 0xB0: PEC, SMBALERT, 400 kHz"},
            {{"S<24:w>98", "S<24:r>33"}, "PMBUS_REVISION = 0x33: Part I 1.3, Part II 1.3"},
            {{"S<24:w>10 80"}, "write WRITE_PROTECT = 0x80: every write refused but WRITE_PROTECT"},
            {{"S<24:w>D0", "S<24:r>34 12"}, "MFR_SPECIFIC_D0 = 0x1234"},
            {{"S<24:w>07", "S<24:r>34 12"}, "command 0x07 = 0x1234"},
            // A known length: anything else is said, with what was there.
            {{"S<24:w>8B", "S<24:r>33 13 69 00"},
             "READ_VOUT = 33 13 69 00 !! 4 bytes where read_word has 2 (or one more with a PEC)"},
            {{"S<24:w>99", "S<24:r>05 41 43"},
             "MFR_ID = 41 43 !! block count 5 does not match the 2 bytes after it"},
        });
    Bus bus(MapOfEntries({"24=pmbus"}));
    bus.Feed("S<24:w>79");
    const DecodedFrame& status = bus.Feed("S<24:r>42 08");
    EXPECT_EQ(status.name, "STATUS_WORD");
    EXPECT_EQ(status.flags, (std::vector<std::string_view>{"POWER_GOOD#", "OFF", "CML"}));
    EXPECT_EQ(status.value, "2114");
    bus.Feed("S<24:w>88");
    const DecodedFrame& vin = bus.Feed("S<24:r>80 D2");
    EXPECT_EQ(vin.value, "10");
    EXPECT_EQ(vin.unit, "V");
    EXPECT_EQ(vin.raw, "80D2");
    EXPECT_EQ(vin.op, Op::ReadWord);
}

TEST(PmbusTest, VoutFollowsVoutModeOfItsPage) {
    Bus bus(MapOfEntries({"24=pmbus"}));
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13"}),
              "READ_VOUT = 0x1333 (VOUT_MODE not seen yet; vout_mode=HH gives it)");
    // Page 0: VOUT_MODE 0x14 is linear with exponent -12; 0x1333 = 4915, 4915 / 4096 = 1.19995.
    EXPECT_EQ(bus.Text({"S<24:w>20", "S<24:r>14"}), "VOUT_MODE = 0x14: linear, exponent -12");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13"}), "READ_VOUT = 1.200 V (0x1333)");
    // Page 1 has its own: 0x17 is exponent -9; 0x0266 = 614, 614 / 512 = 1.1992.
    bus.Feed("S<24:w>00 01");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>66 02"}),
              "READ_VOUT = 0x0266 (VOUT_MODE not seen yet; vout_mode=HH gives it)");
    bus.Feed("S<24:w>20 17");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>66 02"}), "READ_VOUT = 1.199 V (0x0266)");
    // Back on page 0, its mode still holds.
    bus.Feed("S<24:w>00 00");
    const DecodedFrame& vout = [&]() -> const DecodedFrame& {
        bus.Feed("S<24:w>8B");
        return bus.Feed("S<24:r>33 13");
    }();
    EXPECT_EQ(vout.text, "READ_VOUT = 1.200 V (0x1333)");
    EXPECT_EQ(vout.value, "1.199951");
    // PAGE 0xFF: a VOUT_MODE written now holds for every page. 0x13: exponent -13.
    bus.Feed("S<24:w>00 FF");
    bus.Feed("S<24:w>20 13");
    bus.Feed("S<24:w>00 01");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>66 26"}), "READ_VOUT = 1.200 V (0x2666)");
    // Written values take the same conversion.
    EXPECT_EQ(bus.Text({"S<24:w>21 66 26"}), "write VOUT_COMMAND = 1.200 V (0x2666)");
}

TEST(PmbusTest, VoutModeFromTheEntryUntilTheBusShowsOne) {
    Bus bus(MapOfEntries({"24=pmbus,vout_mode=17"}));
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>66 02"}), "READ_VOUT = 1.199 V (0x0266)");
    bus.Feed("S<24:w>20 14");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13"}), "READ_VOUT = 1.200 V (0x1333)");
    // VOUT_TRIM is signed: 0xFF9A = -102, -102 / 4096 = -0.0249.
    EXPECT_EQ(bus.Text({"S<24:w>22", "S<24:r>9A FF"}), "VOUT_TRIM = -0.025 V (0xFF9A)");
}

TEST(PmbusTest, OtherVoutModes) {
    ExpectTexts(MapOfEntries({"24=pmbus,vout_mode=60"}),
                {
                    // IEEE half 0x3CCD: exponent 15, fraction 205: 1229 / 1024 = 1.2002.
                    {{"S<24:w>8B", "S<24:r>CD 3C"}, "READ_VOUT = 1.2 V (0x3CCD)"},
                });
    ExpectTexts(MapOfEntries({"24=pmbus,vout_mode=40"}),
                {
                    {{"S<24:w>8B", "S<24:r>89 0D"},
                     "READ_VOUT = 0x0D89 (DIRECT: the map gives no vout coefficients)"},
                });
    ExpectTexts(MapOfEntries({"24=pmbus,vout_mode=21"}),
                {
                    {{"S<24:w>8B", "S<24:r>89 00"}, "READ_VOUT = 0x0089 (VID code)"},
                });
}

TEST(PmbusTest, DirectCoefficientsFromTheMap) {
    // The example: VOUT with m = 1, b = 0, R = 3: 0x0D89 = 3465, 3465 / 1000 = 3.465 V (the
    // MAX34440's voltage, 3465 mV).
    ExpectTexts(MapOf(ReadExample("pmbus-direct.toml")),
                {
                    {{"S<4E:w>8B", "S<4E:r>89 0D"}, "READ_VOUT = 3.465 V (0x0D89)"},
                    {{"S<4E:w>8D", "S<4E:r>C4 09"}, "READ_TEMPERATURE_1 = 25.0 °C (0x09C4)"},
                    // Classes without coefficients stay LINEAR11.
                    {{"S<4E:w>88", "S<4E:r>80 D2"}, "READ_VIN = 10.0 V"},
                });
    // (Y * 10^-R - b) / m with m = 2, b = 100, R = 1: 0x04D2 = 1234: (123.4 - 100) / 2 = 11.7;
    // 0xFF9C = -100: (-10 - 100) / 2 = -55.
    ExpectTexts(MapOf(R"(
[[device]]
address = 0x24
type = "pmbus"
direct = { iout = { m = 2, b = 100, R = 1 } }
)"),
                {
                    {{"S<24:w>8C", "S<24:r>D2 04"}, "READ_IOUT = 11.7 A (0x04D2)"},
                    {{"S<24:w>8C", "S<24:r>9C FF"}, "READ_IOUT = -55.0 A (0xFF9C)"},
                    {{"S<24:w>46 D2 04"}, "write IOUT_OC_FAULT_LIMIT = 11.7 A (0x04D2)"},
                });
}

TEST(PmbusTest, PecOnTheBoardsRegulator) {
    Bus bus(MapOf(ReadExample("board.toml")));
    // CRC(48 20 49 14) = E2, CRC(48 8B 49 33 13) = 69, CRC(48 99 49 04 41 43 4D 45) = 6F.
    EXPECT_EQ(bus.Text({"S<24:w>20", "S<24:r>14 E2"}),
              "VOUT_MODE = 0x14: linear, exponent -12, PEC ok");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13 69"}), "READ_VOUT = 1.200 V (0x1333), PEC ok");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13 96"}),
              "READ_VOUT = 1.200 V (0x1333), PEC bad !! PEC is 0x96, expected 0x69");
    EXPECT_EQ(bus.Text({"S<24:w>8B", "S<24:r>33 13"}),
              "READ_VOUT = 33 13 !! no PEC byte, though pec is on");
    EXPECT_EQ(bus.Text({"S<24:w>99", "S<24:r>04 41 43 4D 45 6F"}), "MFR_ID = \"ACME\", PEC ok");
    const DecodedFrame& first = bus.Feed("S<24:w>8B");
    EXPECT_EQ(first.text, "READ_VOUT");
    EXPECT_EQ(first.device, "vcore");
    EXPECT_EQ(first.op, Op::None);
    const std::int64_t opening = bus.LastSeq();
    const DecodedFrame& read = bus.Feed("S<24:r>33 13 69");
    EXPECT_EQ(read.with, opening);
    EXPECT_EQ(read.pec, PecStatus::Ok);
    EXPECT_EQ(read.raw, "3313");  // without the PEC
}

}  // namespace
}  // namespace veskar::decode
