// Smart Battery Data 1.1 (the battery at 0x0B) and the Smart Battery Charger 1.1 (0x09): SMBus
// words with units, signedness and flags, text blocks, and the battery's capacity mode, which
// decides whether capacities count mAh or 10 mWh.

#include <array>
#include <iterator>

#include "decode/families.h"
#include "decode/smbus.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

enum Format : std::uint8_t {
    kHexWord,
    kUnsigned,
    kSigned,
    kCapacity,  // mAh, or 10 mWh in capacity mode
    kRate,      // signed mA, or 10 mW in capacity mode
    kTemperature,
    kMinutes,  // 65535: not applicable
    kBool,
    kBatteryMode,
    kBatteryStatus,
    kSpecificationInfo,
    kDate,
    kText,
    kBlockHex,
    kChargerSpecInfo,
    kChargerMode,
    kChargerStatus,
};

constexpr std::uint16_t kCapacityModeBit = 0x8000;
constexpr auto R = SmbusAccess::Read;
constexpr auto W = SmbusAccess::Write;
constexpr auto RW = SmbusAccess::ReadWrite;
constexpr auto kWord = SmbusData::Word;
constexpr auto kBlock = SmbusData::Block;

struct Entry {
    std::uint8_t code;
    SmbusCommand command;
};

// clang-format off
constexpr Entry kBatteryEntries[] = {
    {0x00, {"ManufacturerAccess", kWord, RW, kHexWord, ""}},
    {0x01, {"RemainingCapacityAlarm", kWord, RW, kCapacity, "mAh"}},
    {0x02, {"RemainingTimeAlarm", kWord, RW, kMinutes, "min"}},
    {0x03, {"BatteryMode", kWord, RW, kBatteryMode, ""}},
    {0x04, {"AtRate", kWord, RW, kRate, "mA"}},
    {0x05, {"AtRateTimeToFull", kWord, R, kMinutes, "min"}},
    {0x06, {"AtRateTimeToEmpty", kWord, R, kMinutes, "min"}},
    {0x07, {"AtRateOK", kWord, R, kBool, ""}},
    {0x08, {"Temperature", kWord, R, kTemperature, "°C"}},
    {0x09, {"Voltage", kWord, R, kUnsigned, "mV"}},
    {0x0A, {"Current", kWord, R, kSigned, "mA"}},
    {0x0B, {"AverageCurrent", kWord, R, kSigned, "mA"}},
    {0x0C, {"MaxError", kWord, R, kUnsigned, "%"}},
    {0x0D, {"RelativeStateOfCharge", kWord, R, kUnsigned, "%"}},
    {0x0E, {"AbsoluteStateOfCharge", kWord, R, kUnsigned, "%"}},
    {0x0F, {"RemainingCapacity", kWord, R, kCapacity, "mAh"}},
    {0x10, {"FullChargeCapacity", kWord, R, kCapacity, "mAh"}},
    {0x11, {"RunTimeToEmpty", kWord, R, kMinutes, "min"}},
    {0x12, {"AverageTimeToEmpty", kWord, R, kMinutes, "min"}},
    {0x13, {"AverageTimeToFull", kWord, R, kMinutes, "min"}},
    {0x14, {"ChargingCurrent", kWord, R, kUnsigned, "mA"}},
    {0x15, {"ChargingVoltage", kWord, R, kUnsigned, "mV"}},
    {0x16, {"BatteryStatus", kWord, R, kBatteryStatus, ""}},
    {0x17, {"CycleCount", kWord, R, kUnsigned, ""}},
    {0x18, {"DesignCapacity", kWord, R, kCapacity, "mAh"}},
    {0x19, {"DesignVoltage", kWord, R, kUnsigned, "mV"}},
    {0x1A, {"SpecificationInfo", kWord, R, kSpecificationInfo, ""}},
    {0x1B, {"ManufactureDate", kWord, R, kDate, ""}},
    {0x1C, {"SerialNumber", kWord, R, kUnsigned, ""}},
    {0x20, {"ManufacturerName", kBlock, R, kText, ""}},
    {0x21, {"DeviceName", kBlock, R, kText, ""}},
    {0x22, {"DeviceChemistry", kBlock, R, kText, ""}},
    {0x23, {"ManufacturerData", kBlock, R, kBlockHex, ""}},
    {0x2F, {"OptionalMfgFunction5", kBlock, RW, kBlockHex, ""}},
    {0x3C, {"OptionalMfgFunction4", kWord, RW, kHexWord, ""}},
    {0x3D, {"OptionalMfgFunction3", kWord, RW, kHexWord, ""}},
    {0x3E, {"OptionalMfgFunction2", kWord, RW, kHexWord, ""}},
    {0x3F, {"OptionalMfgFunction1", kWord, RW, kHexWord, ""}},
};

constexpr Entry kChargerEntries[] = {
    {0x11, {"ChargerSpecInfo", kWord, R, kChargerSpecInfo, ""}},
    {0x12, {"ChargerMode", kWord, W, kChargerMode, ""}},
    {0x13, {"ChargerStatus", kWord, R, kChargerStatus, ""}},
    {0x14, {"ChargingCurrent", kWord, W, kUnsigned, "mA"}},
    {0x15, {"ChargingVoltage", kWord, W, kUnsigned, "mV"}},
    {0x16, {"AlarmWarning", kWord, W, kBatteryStatus, ""}},
};
// clang-format on

// Bit names, bit 0 first.
constexpr const char* kBatteryModeBits[] = {"INTERNAL_CHARGE_CONTROLLER",
                                            "PRIMARY_BATTERY_SUPPORT",
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            "CONDITION_FLAG",
                                            "CHARGE_CONTROLLER_ENABLED",
                                            "PRIMARY_BATTERY",
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            "ALARM_MODE",
                                            "CHARGER_MODE",
                                            "CAPACITY_MODE"};
constexpr const char* kBatteryStatusBits[] = {nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              "FULLY_DISCHARGED",
                                              "FULLY_CHARGED",
                                              "DISCHARGING",
                                              "INITIALIZED",
                                              "REMAINING_TIME_ALARM",
                                              "REMAINING_CAPACITY_ALARM",
                                              nullptr,
                                              "TERMINATE_DISCHARGE_ALARM",
                                              "OVER_TEMP_ALARM",
                                              nullptr,
                                              "TERMINATE_CHARGE_ALARM",
                                              "OVER_CHARGED_ALARM"};
constexpr const char* kBatteryErrors[] = {"OK",
                                          "Busy",
                                          "ReservedCommand",
                                          "UnsupportedCommand",
                                          "AccessDenied",
                                          "Overflow/Underflow",
                                          "BadSize",
                                          "UnknownError"};
constexpr const char* kChargerModeBits[] = {"INHIBIT_CHARGE", "ENABLE_POLLING", "POR_RESET",
                                            "RESET_TO_ZERO"};
constexpr const char* kChargerStatusBits[] = {
    "CHARGE_INHIBITED", "MASTER_MODE", "VOLTAGE_NOTREG",  "CURRENT_NOTREG", "LEVEL_2", "LEVEL_3",
    "CURRENT_OR",       "VOLTAGE_OR",  "RES_OR",          "RES_COLD",       "RES_HOT", "RES_UR",
    "ALARM_INHIBITED",  "POWER_FAIL",  "BATTERY_PRESENT", "AC_PRESENT"};
constexpr const char* kChargerSpecBits[] = {nullptr, nullptr, nullptr, nullptr, "SELECTOR_SUPPORT"};

struct CommandTable {
    std::array<SmbusCommand, 256> commands{};
};

template <std::size_t N>
constexpr CommandTable MakeTable(const Entry (&entries)[N]) {
    CommandTable table;
    for (const Entry& entry : entries) table.commands[entry.code] = entry.command;
    return table;
}

constexpr CommandTable kBatteryTable = MakeTable(kBatteryEntries);
constexpr CommandTable kChargerTable = MakeTable(kChargerEntries);

void AppendNumber(std::int64_t number, std::string_view unit, DecodedFrame& out) {
    AppendInteger(out.text, number);
    if (!unit.empty()) out.text.append(" ").append(unit);
    SetNumber(out, static_cast<double>(number), unit);
}

void AppendWordFlags(std::uint16_t word, std::span<const char* const> names, DecodedFrame& out) {
    AppendHexNumber(out.text, word, 4);
    AppendFlags(out, word, names);
    AppendFlagsText(out);
    SetNumber(out, word, {});
}

void AppendDate(std::uint16_t word, DecodedFrame& out) {
    const int day = word & 0x1F;
    const int month = (word >> 5) & 0xF;
    const int year = 1980 + (word >> 9);
    out.value.clear();
    AppendInteger(out.value, year);
    out.value += month < 10 ? "-0" : "-";
    AppendInteger(out.value, month);
    out.value += day < 10 ? "-0" : "-";
    AppendInteger(out.value, day);
    out.text += out.value;
    if (day == 0 || month == 0 || month > 12) {
        out.error = "not a date: day and month must be at least 1, the month at most 12";
        out.value.clear();
        return;
    }
    out.valueKind = ValueKind::Text;
}

void AppendSpecificationInfo(std::uint16_t word, DecodedFrame& out) {
    AppendHexNumber(out.text, word, 4);
    const int version = (word >> 4) & 0xF;
    out.text += version == 1   ? ": Smart Battery 1.0"
                : version == 2 ? ": Smart Battery 1.1"
                : version == 3 ? ": Smart Battery 1.1 with PEC"
                               : ": version unknown";
    for (const auto& [shift, what] : {std::pair{8, ", voltages x10^"}, {12, ", currents x10^"}}) {
        const int scale = (word >> shift) & 0xF;
        if (scale == 0) continue;
        out.text += what;
        AppendInteger(out.text, scale);
    }
}

class SbsDevice : public SmbusDevice {
  public:
    SbsDevice(const DeviceConfig& config, const CommandTable& table)
        : SmbusDevice(config), table_(table) {}

  protected:
    const SmbusCommand* CommandFor(std::uint8_t code) const override {
        const SmbusCommand& command = table_.commands[code];
        return command.name != nullptr ? &command : nullptr;
    }

    void AppendValue(const SmbusValue& value, DecodedFrame& out) override {
        const SmbusCommand* command = value.command;
        const bool isWord = value.bytes.size() == 2;
        if (command == nullptr || value.bytes.empty() || !value.sent.empty() ||
            (command->data == SmbusData::Word && !isWord)) {
            SmbusDevice::AppendValue(value, out);
            return;
        }
        out.text += " = ";
        const std::uint16_t word = isWord ? WordOf(value.bytes) : 0;
        switch (command->format) {
            case kUnsigned:
                AppendNumber(word, command->unit, out);
                break;
            case kSigned:
                AppendNumber(static_cast<std::int16_t>(word), command->unit, out);
                break;
            case kCapacity:
                if (capacityInMwh_) {
                    AppendNumber(std::int64_t{word} * 10, "mWh", out);
                } else {
                    AppendNumber(word, "mAh", out);
                }
                break;
            case kRate:
                if (capacityInMwh_) {
                    AppendNumber(std::int64_t{static_cast<std::int16_t>(word)} * 10, "mW", out);
                } else {
                    AppendNumber(static_cast<std::int16_t>(word), "mA", out);
                }
                break;
            case kTemperature: {
                // 0.1 K steps: hundredths of a degree Celsius, exactly.
                const double celsius = (std::int64_t{word} * 10 - 27315) / 100.0;
                AppendDecimal(out.text, celsius, 2, 2);
                out.text += " °C";
                SetNumber(out, celsius, "°C");
                break;
            }
            case kMinutes:
                if (word == 0xFFFF) {
                    out.text += "not applicable (0xFFFF)";
                } else {
                    AppendNumber(word, "min", out);
                }
                break;
            case kBool:
                out.text += word != 0 ? "true" : "false";
                SetNumber(out, word, {});
                break;
            case kBatteryMode:
                capacityInMwh_ = (word & kCapacityModeBit) != 0;
                AppendWordFlags(word, kBatteryModeBits, out);
                out.text += capacityInMwh_ ? " (capacities in 10 mWh)" : " (capacities in mAh)";
                break;
            case kBatteryStatus:
                AppendBatteryStatus(word, out);
                break;
            case kSpecificationInfo:
                AppendSpecificationInfo(word, out);
                break;
            case kDate:
                AppendDate(word, out);
                break;
            case kText:
                AppendDeviceTextValue(value.bytes, out);
                break;
            case kChargerSpecInfo:
                AppendWordFlags(word, kChargerSpecBits, out);
                out.text += ", revision ";
                AppendInteger(out.text, word & 0xF);
                break;
            case kChargerMode:
                AppendWordFlags(word, kChargerModeBits, out);
                break;
            case kChargerStatus:
                AppendWordFlags(word, kChargerStatusBits, out);
                break;
            default:
                AppendPlainValue(value.bytes, value.isBlock, out);
                break;
        }
    }

  private:
    const CommandTable& table_;
    bool capacityInMwh_ = false;  // BatteryMode's CAPACITY_MODE, clear at power-on
};

void AppendCommands(std::string& out, std::span<const Entry> entries) {
    constexpr const char* kFormatNames[] = {"hex",
                                            "",
                                            "signed",
                                            "mAh or 10 mWh (capacity mode)",
                                            "signed mA or 10 mW (capacity mode)",
                                            "0.1 K",
                                            "65535 = not applicable",
                                            "true/false",
                                            "bits",
                                            "bits and error code",
                                            "version and scales",
                                            "date",
                                            "text",
                                            "hex",
                                            "bits",
                                            "bits",
                                            "bits"};
    for (const Entry& entry : entries) {
        std::string line = "  0x";
        AppendHex(line, entry.code, 2);
        line.append("  ").append(entry.command.name);
        line.append(line.size() < 32 ? 32 - line.size() : 1, ' ');
        const SmbusAccess access = entry.command.access;
        line += access == R ? "R  " : access == W ? "W  " : "RW ";
        line += entry.command.data == SmbusData::Block ? "block" : "word";
        const std::string_view format = kFormatNames[entry.command.format];
        const bool unitByMode = entry.command.format == kCapacity || entry.command.format == kRate;
        const std::string_view unit = unitByMode ? "" : entry.command.unit;
        if (!format.empty()) line.append(", ").append(format);
        if (!unit.empty()) line.append(", ").append(unit);
        out.append(line).append("\n");
    }
}

}  // namespace

void AppendBatteryStatus(std::uint16_t status, DecodedFrame& out) {
    AppendWordFlags(status, kBatteryStatusBits, out);
    out.text += out.flags.empty() ? ", error " : "; error ";
    const unsigned code = status & 0xF;
    out.text += code < std::size(kBatteryErrors) ? kBatteryErrors[code] : "reserved";
}

std::unique_ptr<DeviceDecoder> MakeSbsBattery(const DeviceConfig& config) {
    return std::make_unique<SbsDevice>(config, kBatteryTable);
}

std::unique_ptr<DeviceDecoder> MakeSbsCharger(const DeviceConfig& config) {
    return std::make_unique<SbsDevice>(config, kChargerTable);
}

void AppendSbsCommands(std::string& out, bool charger) {
    out += charger ? "\nCommands (words low byte first; the battery also writes ChargingCurrent,\n"
                     "ChargingVoltage and AlarmWarning here):\n"
                   : "\nCommands (words low byte first):\n";
    if (charger) {
        AppendCommands(out, kChargerEntries);
    } else {
        AppendCommands(out, kBatteryEntries);
    }
}

}  // namespace veskar::decode
