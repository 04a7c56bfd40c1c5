// The Smart Battery at 0x0B and its charger at 0x09, decoded by their standard addresses:
// units and signedness, the capacity mode carried from BatteryMode to the capacities, flags,
// dates and names, and the battery's own broadcasts.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOf;
using testing::ReadExample;

TEST(SbsTest, BatteryCommandsWithTheirUnits) {
    ExpectTexts(
        {},
        {
            // 0x0BA6 = 2982 tenths of a kelvin: 298.2 K - 273.15 = 25.05 °C.
            {{"S<0B:w>08", "S<0B:r>A6 0B"}, "Temperature = 25.05 °C"},
            // 2731 tenths: 273.1 K = -0.05 °C.
            {{"S<0B:w>08", "S<0B:r>AB 0A"}, "Temperature = -0.05 °C"},
            {{"S<0B:w>09", "S<0B:r>3C 30"}, "Voltage = 12348 mV"},
            // Signed: 0xFC18 = -1000 (discharging).
            {{"S<0B:w>0A", "S<0B:r>18 FC"}, "Current = -1000 mA"},
            {{"S<0B:w>0D", "S<0B:r>55 00"}, "RelativeStateOfCharge = 85 %"},
            {{"S<0B:w>11", "S<0B:r>78 00"}, "RunTimeToEmpty = 120 min"},
            {{"S<0B:w>11", "S<0B:r>FF FF"}, "RunTimeToEmpty = not applicable (0xFFFF)"},
            {{"S<0B:w>0F", "S<0B:r>10 27"}, "RemainingCapacity = 10000 mAh"},
            {{"S<0B:w>16", "S<0B:r>C0 00"},
             "BatteryStatus = 0x00C0: INITIALIZED, DISCHARGING; error OK"},
            {{"S<0B:w>16", "S<0B:r>43 11"},
             "BatteryStatus = 0x1143: OVER_TEMP_ALARM, REMAINING_TIME_ALARM, DISCHARGING; error "
             "UnsupportedCommand"},
            {{"S<0B:w>16", "S<0B:r>00 00"}, "BatteryStatus = 0x0000: none, error OK"},
            // 0x568C: year 43 (2023), month 4, day 12.
            {{"S<0B:w>1B", "S<0B:r>8C 56"}, "ManufactureDate = 2023-04-12"},
            {{"S<0B:w>1B", "S<0B:r>80 56"},
             "ManufactureDate = 2023-04-00 !! not a date: day and month must be at least 1, the "
             "month at most 12"},
            {{"S<0B:w>1A", "S<0B:r>31 00"},
             "SpecificationInfo = 0x0031: Smart Battery 1.1 with PEC"},
            {{"S<0B:w>21", "S<0B:r>04 4C 49 50 32"}, "DeviceName = \"LIP2\""},
            {{"S<0B:w>17", "S<0B:r>0C 00"}, "CycleCount = 12"},
            {{"S<0B:w>07", "S<0B:r>01 00"}, "AtRateOK = true"},
            {{"S<0B:w>04 18 FC"}, "write AtRate = -1000 mA"},
        });
    Bus bus;
    bus.Feed("S<0B:w>1B");
    const DecodedFrame& date = bus.Feed("S<0B:r>8C 56");
    EXPECT_EQ(date.valueKind, ValueKind::Text);
    EXPECT_EQ(date.value, "2023-04-12");
    EXPECT_EQ(date.device, "sbs-battery");
    bus.Feed("S<0B:w>08");
    const DecodedFrame& temperature = bus.Feed("S<0B:r>A6 0B");
    EXPECT_EQ(temperature.value, "25.05");
    EXPECT_EQ(temperature.unit, "°C");
}

TEST(SbsTest, CapacityModeCarriesOverToTheCapacities) {
    Bus bus;
    EXPECT_EQ(bus.Text({"S<0B:w>0F", "S<0B:r>10 27"}), "RemainingCapacity = 10000 mAh");
    EXPECT_EQ(bus.Text({"S<0B:w>03", "S<0B:r>00 80"}),
              "BatteryMode = 0x8000: CAPACITY_MODE (capacities in 10 mWh)");
    // Now 10000 counts 10 mWh steps; AtRate counts 10 mW.
    EXPECT_EQ(bus.Text({"S<0B:w>0F", "S<0B:r>10 27"}), "RemainingCapacity = 100000 mWh");
    EXPECT_EQ(bus.Text({"S<0B:w>04", "S<0B:r>18 FC"}), "AtRate = -10000 mW");
    // The host writes the mode back to mAh.
    EXPECT_EQ(bus.Text({"S<0B:w>03 81 00"}),
              "write BatteryMode = 0x0081: CONDITION_FLAG, INTERNAL_CHARGE_CONTROLLER (capacities "
              "in mAh)");
    const DecodedFrame& capacity = [&]() -> const DecodedFrame& {
        bus.Feed("S<0B:w>18");
        return bus.Feed("S<0B:r>10 27");
    }();
    EXPECT_EQ(capacity.text, "DesignCapacity = 10000 mAh");
    EXPECT_EQ(capacity.unit, "mAh");
}

TEST(SbsTest, PecAndTheBatterysBroadcasts) {
    // CRC(16 08 17 A6 0B) = 2A; CRC(12 14 D0 07) = ED.
    ExpectTexts(
        MapOf(ReadExample("board.toml")),
        {
            {{"S<0B:w>08", "S<0B:r>A6 0B 2A"}, "Temperature = 25.05 °C, PEC ok"},
            {{"S<0B:w>08", "S<0B:r>A6 0B 2B"},
             "Temperature = 25.05 °C, PEC bad !! PEC is 0x2B, expected 0x2A"},
            // To the charger: what the battery asks for.
            {{"S<09:w>14 D0 07"}, "write ChargingCurrent = 2000 mA"},
            {{"S<09:w>14 D0 07 ED"}, "write ChargingCurrent = 2000 mA, PEC ok"},
            {{"S<09:w>15 30 34"}, "write ChargingVoltage = 13360 mV"},
            {{"S<09:w>16 00 10"}, "write AlarmWarning = 0x1000: OVER_TEMP_ALARM; error OK"},
            // To the host: AlarmWarning, sent as a Host Notify from 0x0B (16).
            {{"S<08:w>16 00 10"},
             "AlarmWarning from the battery (0x0B) = 0x1000: OVER_TEMP_ALARM; error OK"},
            {{"S<09:w>13", "S<09:r>00 C0"}, "ChargerStatus = 0xC000: AC_PRESENT, BATTERY_PRESENT"},
        });
}

}  // namespace
}  // namespace veskar::decode
