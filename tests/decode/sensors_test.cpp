// The pointer-register sensors: LM75 and TMP102 temperatures and configurations, INA219 and
// INA226 voltages, and current and power once the calibration is seen and the shunt is known.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOf;
using testing::MapOfEntries;
using testing::ReadExample;

TEST(SensorsTest, Lm75FollowsItsPointer) {
    ExpectTexts(MapOfEntries({"48=lm75"}),
                {
                    // Signed words in 1/256 °C: 0x1780 = 6016 -> 23.5; 0xE700 = -6400 -> -25.0;
                    // 0x1920 = 6432 -> 25.125.
                    {{"S<48:w>00", "S<48:r>17 80"}, "Temperature = 23.5 °C"},
                    {{"S<48:w>00", "S<48:r>E7 00"}, "Temperature = -25.0 °C"},
                    // The pointer is 0 at power-on: a read alone is the temperature.
                    {{"S<48:r>19 20"}, "Temperature = 25.125 °C"},
                    {{"S<48:r>19"}, "Temperature = 25.0 °C (high byte only)"},
                    {{"S<48:w>01 06"},
                     "write Configuration = 0x06: OS_ACTIVE_HIGH, INTERRUPT_MODE, fault queue 1"},
                    {{"S<48:w>01", "S<48:r>19"}, "Configuration = 0x19: SHUTDOWN, fault queue 6"},
                    {{"S<48:w>03 50 00"}, "write Tos = 80.0 °C"},
                    {{"S<48:w>02"}, "Thyst"},
                    {{"S<48:w>07", "S<48:r>01"}, "register 0x07: 01"},
                });
    // The pointer stays where a write left it.
    Bus bus(MapOfEntries({"48=lm75"}));
    bus.Feed("S<48:w>01");
    bus.Feed("S<50:w>00");
    const DecodedFrame& config = bus.Feed("S<48:r>00");
    EXPECT_EQ(config.text, "Configuration = 0x00: none, fault queue 1");
    EXPECT_FALSE(config.with);
    EXPECT_EQ(config.command, 1U);
    EXPECT_EQ(config.op, Op::Read);
}

TEST(SensorsTest, Tmp102TwelveAndThirteenBits) {
    ExpectTexts(
        MapOfEntries({"48=tmp102"}),
        {
            // 0x1920 >> 4 = 402 steps of 0.0625: 25.125.
            {{"S<48:w>00", "S<48:r>19 20"}, "Temperature = 25.125 °C"},
            // Bit 0 set: extended mode, 0x1921 >> 3 = 804 steps: 50.25.
            {{"S<48:w>00", "S<48:r>19 21"}, "Temperature = 50.25 °C"},
            {{"S<48:w>00", "S<48:r>E7 00"}, "Temperature = -25.0 °C"},
            {{"S<48:w>01", "S<48:r>60 A0"}, "Configuration = 0x60A0: ALERT, fault queue 1, 4 Hz"},
            {{"S<48:w>03 50 00"}, "write Thigh = 80.0 °C"},
        });
}

TEST(SensorsTest, Jc42TemperatureLimitsAndFlags) {
    ExpectTexts(MapOfEntries({"18=jc42"}),
                {
                    // Bits 12-0 in 0.0625 °C: 0x190 = 400 -> 25.0; bit 13 is LOW.
                    {{"S<18:w>05", "S<18:r>21 90"}, "Temperature = 25.0 °C, LOW"},
                    {{"S<18:w>05", "S<18:r>C1 90"}, "Temperature = 25.0 °C, CRIT, HIGH"},
                    // 0x1F00 is -256 in 13 bits: -16.0.
                    {{"S<18:w>05", "S<18:r>1F 00"}, "Temperature = -16.0 °C"},
                    // 0x0550 = 1360 -> 85.0.
                    {{"S<18:w>04 05 50"}, "write Critical = 85.0 °C"},
                    {{"S<18:w>01", "S<18:r>02 08"},
                     "Configuration = 0x0208: EVENT_OUTPUT, hysteresis 1.5 °C"},
                });
}

TEST(SensorsTest, Ina219NeedsCalibrationAndShuntForCurrentAndPower) {
    Bus bus(MapOf(ReadExample("board.toml")));
    EXPECT_EQ(bus.Text({"S<40:w>00", "S<40:r>39 9F"}),
              "Configuration = 0x399F: 32 V, ±320 mV, bus 12-bit, shunt 12-bit, shunt and bus, "
              "continuous");
    // 10 µV steps: 100 -> 1.00 mV, -100 -> -1.00 mV.
    EXPECT_EQ(bus.Text({"S<40:w>01", "S<40:r>00 64"}), "ShuntVoltage = 1.00 mV");
    EXPECT_EQ(bus.Text({"S<40:w>01", "S<40:r>FF 9C"}), "ShuntVoltage = -1.00 mV");
    // 0x5DC2 >> 3 = 3000 steps of 4 mV; bit 1 is CNVR.
    EXPECT_EQ(bus.Text({"S<40:w>02", "S<40:r>5D C2"}), "BusVoltage = 12.000 V, CNVR");
    EXPECT_EQ(bus.Text({"S<40:w>04", "S<40:r>04 D2"}),
              "Current = 0x04D2 (the calibration is not seen yet)");
    // 0.04096 / (4096 x 0.1 ohm) = 0.1 mA a step.
    EXPECT_EQ(bus.Text({"S<40:w>05 10 00"}), "write Calibration = 4096 (current 0.1 mA a step)");
    EXPECT_EQ(bus.Text({"S<40:w>04", "S<40:r>04 D2"}), "Current = 123.4 mA (0x04D2)");
    EXPECT_EQ(bus.Text({"S<40:w>04", "S<40:r>FB 2E"}), "Current = -123.4 mA (0xFB2E)");
    // Power: 20 current steps a bit, 256 x 2 mW.
    EXPECT_EQ(bus.Text({"S<40:w>03", "S<40:r>01 00"}), "Power = 512.0 mW (0x0100)");
    // A calibration read back counts as well: 8192 halves the step.
    EXPECT_EQ(bus.Text({"S<40:w>05", "S<40:r>20 00"}),
              "Calibration = 8192 (current 0.05 mA a step)");
    EXPECT_EQ(bus.Text({"S<40:w>04", "S<40:r>04 D2"}), "Current = 61.7 mA (0x04D2)");

    Bus withoutShunt(MapOfEntries({"40=ina219"}));
    withoutShunt.Feed("S<40:w>05 10 00");
    EXPECT_EQ(withoutShunt.Text({"S<40:w>04", "S<40:r>04 D2"}),
              "Current = 0x04D2 (needs shunt=OHMS and the calibration)");
}

TEST(SensorsTest, Ina226) {
    Bus bus(MapOfEntries({"45=ina226,shunt=0.01"}));
    EXPECT_EQ(bus.Text({"S<45:w>00", "S<45:r>41 27"}),
              "Configuration = 0x4127: average 1, bus 1.1 ms, shunt 1.1 ms, shunt and bus, "
              "continuous");
    // 400 x 2.5 µV = 1.0 mV; 9600 x 1.25 mV = 12.0 V.
    EXPECT_EQ(bus.Text({"S<45:w>01", "S<45:r>01 90"}), "ShuntVoltage = 1.0 mV");
    EXPECT_EQ(bus.Text({"S<45:w>02", "S<45:r>25 80"}), "BusVoltage = 12.000 V");
    // 0.00512 / (512 x 0.01 ohm) = 1 mA a step; power 25 steps a bit.
    bus.Feed("S<45:w>05 02 00");
    EXPECT_EQ(bus.Text({"S<45:w>04", "S<45:r>03 E8"}), "Current = 1000.0 mA (0x03E8)");
    EXPECT_EQ(bus.Text({"S<45:w>03", "S<45:r>00 28"}), "Power = 1000.0 mW (0x0028)");
    EXPECT_EQ(bus.Text({"S<45:w>FE", "S<45:r>54 49"}), "ManufacturerID = 0x5449 (\"TI\")");
    EXPECT_EQ(bus.Text({"S<45:w>06", "S<45:r>04 08"}), "MaskEnable = 0x0408: CNVR, CVRF");
}

}  // namespace
}  // namespace veskar::decode
