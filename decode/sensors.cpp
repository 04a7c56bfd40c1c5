// Sensors behind a 1-byte register pointer, words high byte first: the LM75, TMP102 and
// JC-42.4 thermometers and the INA219 and INA226 current monitors. The INA2xx current and power
// need the calibration (remembered once seen on the bus) and the shunt resistance (from the map).

#include <cmath>
#include <optional>

#include "decode/families.h"
#include "decode/pointer_device.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

struct SensorRegister {
    std::uint8_t pointer;
    const char* name;
    std::uint8_t bytes;
    const char* meaning;
};

constexpr SensorRegister kLm75Registers[] = {
    {0x00, "Temperature", 2, "°C, signed, in 1/256 °C (9 to 11 bits used); read-only"},
    {0x01, "Configuration", 1, "SHUTDOWN, INTERRUPT_MODE, OS_ACTIVE_HIGH, fault queue"},
    {0x02, "Thyst", 2, "°C, hysteresis"},
    {0x03, "Tos", 2, "°C, overtemperature shutdown"},
};
constexpr SensorRegister kTmp102Registers[] = {
    {0x00, "Temperature", 2, "°C, 12 bits of 0.0625 °C (13 in extended mode); read-only"},
    {0x01, "Configuration", 2,
     "ONE_SHOT, fault queue, ALERT_ACTIVE_HIGH, INTERRUPT_MODE,\n"
     "                              SHUTDOWN, rate, ALERT, EXTENDED_MODE"},
    {0x02, "Tlow", 2, "°C"},
    {0x03, "Thigh", 2, "°C"},
};
constexpr SensorRegister kIna219Registers[] = {
    {0x00, "Configuration", 2, "range, gain, ADC resolution or averaging, mode"},
    {0x01, "ShuntVoltage", 2, "mV, signed, 10 µV steps"},
    {0x02, "BusVoltage", 2, "V, 4 mV steps in bits 15-3; CNVR, OVF"},
    {0x03, "Power", 2, "mW: 20 current steps a bit"},
    {0x04, "Current", 2, "mA, signed: 0.04096 / (Calibration x shunt) A a bit"},
    {0x05, "Calibration", 2, "remembered for current and power"},
};
constexpr SensorRegister kIna226Registers[] = {
    {0x00, "Configuration", 2, "averaging, conversion times, mode"},
    {0x01, "ShuntVoltage", 2, "mV, signed, 2.5 µV steps"},
    {0x02, "BusVoltage", 2, "V, 1.25 mV steps"},
    {0x03, "Power", 2, "mW: 25 current steps a bit"},
    {0x04, "Current", 2, "mA, signed: 0.00512 / (Calibration x shunt) A a bit"},
    {0x05, "Calibration", 2, "remembered for current and power"},
    {0x06, "MaskEnable", 2, "alert sources and flags"},
    {0x07, "AlertLimit", 2, "hex"},
    {0xFE, "ManufacturerID", 2, "0x5449 (\"TI\")"},
    {0xFF, "DieID", 2, "hex"},
};

constexpr SensorRegister kJc42Registers[] = {
    {0x00, "Capabilities", 2, "hex"},
    {0x01, "Configuration", 2, "event mode, polarity and output, locks, SHUTDOWN, hysteresis"},
    {0x02, "AlarmUpper", 2, "°C"},
    {0x03, "AlarmLower", 2, "°C"},
    {0x04, "Critical", 2, "°C"},
    {0x05, "Temperature", 2, "°C, 13 bits of 0.0625 °C; CRIT, HIGH, LOW"},
    {0x06, "ManufacturerID", 2, "hex"},
    {0x07, "DeviceID", 2, "device and revision, hex"},
};

std::span<const SensorRegister> RegistersOf(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Lm75:
            return kLm75Registers;
        case DeviceKind::Tmp102:
            return kTmp102Registers;
        case DeviceKind::Ina219:
            return kIna219Registers;
        case DeviceKind::Ina226:
            return kIna226Registers;
        case DeviceKind::Jc42:
            return kJc42Registers;
        default:
            return {};
    }
}

// Bit names, bit 0 first.
constexpr const char* kLm75ConfigBits[] = {"SHUTDOWN", "INTERRUPT_MODE", "OS_ACTIVE_HIGH"};
constexpr const char* kTmp102ConfigBits[] = {
    nullptr, nullptr, nullptr,    nullptr,          "EXTENDED_MODE",     "ALERT",
    nullptr, nullptr, "SHUTDOWN", "INTERRUPT_MODE", "ALERT_ACTIVE_HIGH", nullptr,
    nullptr, nullptr, nullptr,    "ONE_SHOT"};
constexpr const char* kJc42TemperatureBits[] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "LOW",   "HIGH",  "CRIT"};
constexpr const char* kJc42ConfigBits[] = {
    "EVENT_INTERRUPT_MODE", "EVENT_ACTIVE_HIGH", "EVENT_CRITICAL_ONLY",
    "EVENT_OUTPUT",         "EVENT_STATUS",      "CLEAR_EVENT",
    "WINDOW_LOCK",          "CRITICAL_LOCK",     "SHUTDOWN"};
constexpr const char* kInaBusBits[] = {"OVF", "CNVR"};
constexpr const char* kInaResetBit[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, "RESET"};
constexpr const char* kIna226MaskBits[] = {"LEN",   "APOL",  "OVF",   "CVRF",  "AFF",  nullptr,
                                           nullptr, nullptr, nullptr, nullptr, "CNVR", "POL",
                                           "BUL",   "BOL",   "SUL",   "SOL"};
constexpr const char* kInaModes[] = {
    "power-down", "shunt, triggered",  "bus, triggered",  "shunt and bus, triggered",
    "ADC off",    "shunt, continuous", "bus, continuous", "shunt and bus, continuous"};

void AppendUnit(double value, int minDecimals, int maxDecimals, std::string_view unit,
                DecodedFrame& out) {
    AppendDecimal(out.text, value, minDecimals, maxDecimals);
    out.text.append(" ").append(unit);
    SetNumber(out, value, unit);
}

void AppendIna219Adc(int setting, std::string& out) {
    if ((setting & 0x8) == 0) {
        AppendInteger(out, 9 + (setting & 0x3));
        out += "-bit";
        return;
    }
    const int samples = 1 << (setting & 0x7);
    if (samples == 1) {
        out += "12-bit";
        return;
    }
    AppendInteger(out, samples);
    out += " samples";
}

class Sensor : public PointerDevice {
  public:
    explicit Sensor(const DeviceConfig& config)
        : PointerDevice(config, 1, true), kind_(config.type->kind), registers_(RegistersOf(kind_)) {
        // The thermometers' pointer is 0 (the temperature) at power-on, and reads of the
        // temperature alone are the common use.
        if (kind_ == DeviceKind::Lm75 || kind_ == DeviceKind::Tmp102) SetPointer(0);
    }

  protected:
    void AppendPointer(std::uint32_t pointer, DecodedFrame& out) override {
        if (const SensorRegister* known = Find(pointer)) {
            out.name = known->name;
            out.text += known->name;
            return;
        }
        PointerDevice::AppendPointer(pointer, out);
    }

    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        if (isWrite) out.text += "write ";
        const SensorRegister* known = Find(pointer);
        if (known == nullptr) {
            out.text += "register ";
            AppendHexNumber(out.text, pointer, 2);
            out.text += ": ";
            AppendBytesText(out.text, bytes);
            return;
        }
        out.name = known->name;
        out.text.append(known->name).append(" = ");
        if (bytes.size() < known->bytes) {
            // An LM75 read of the high byte alone: whole degrees.
            if (kind_ == DeviceKind::Lm75 && pointer != 0x01) {
                AppendUnit(static_cast<std::int8_t>(bytes[0]), 1, 1, "°C", out);
                out.text += " (high byte only)";
                return;
            }
            AppendBytesText(out.text, bytes);
            SetTooFewBytes(out, bytes.size(), known->bytes);
            return;
        }
        const std::uint16_t word =
            known->bytes == 2 ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]) : bytes[0];
        switch (kind_) {
            case DeviceKind::Lm75:
                AppendLm75(pointer, word, out);
                break;
            case DeviceKind::Tmp102:
                AppendTmp102(pointer, word, out);
                break;
            case DeviceKind::Jc42:
                AppendJc42(pointer, word, out);
                break;
            default:
                AppendIna(pointer, word, out);
                break;
        }
        if (bytes.size() > known->bytes) {
            out.text += " (+";
            AppendInteger(out.text, static_cast<std::int64_t>(bytes.size() - known->bytes));
            out.text += " bytes after it)";
        }
    }

  private:
    const SensorRegister* Find(std::uint32_t pointer) const {
        for (const SensorRegister& known : registers_) {
            if (known.pointer == pointer) return &known;
        }
        return nullptr;
    }

    static void AppendLm75(std::uint32_t pointer, std::uint16_t word, DecodedFrame& out) {
        if (pointer != 0x01) {
            AppendUnit(static_cast<std::int16_t>(word) / 256.0, 1, 3, "°C", out);
            return;
        }
        AppendHexNumber(out.text, word, 2);
        AppendFlags(out, word, kLm75ConfigBits);
        AppendFlagsText(out);
        constexpr int kFaultQueue[] = {1, 2, 4, 6};
        out.text += ", fault queue ";
        AppendInteger(out.text, kFaultQueue[(word >> 3) & 0x3]);
        SetNumber(out, word, {});
    }

    void AppendTmp102(std::uint32_t pointer, std::uint16_t word, DecodedFrame& out) {
        if (pointer == 0x01) {
            extendedMode_ = (word & 0x10) != 0;
            AppendHexNumber(out.text, word, 4);
            AppendFlags(out, word, kTmp102ConfigBits);
            AppendFlagsText(out);
            constexpr int kFaultQueue[] = {1, 2, 4, 6};
            constexpr const char* kRates[] = {"0.25 Hz", "1 Hz", "4 Hz", "8 Hz"};
            out.text += ", fault queue ";
            AppendInteger(out.text, kFaultQueue[(word >> 11) & 0x3]);
            out.text.append(", ").append(kRates[(word >> 6) & 0x3]);
            SetNumber(out, word, {});
            return;
        }
        // Bit 0 of the temperature says extended (13-bit) mode; the limits follow the config.
        const bool extended = pointer == 0x00 ? (word & 1) != 0 : extendedMode_;
        const int steps = static_cast<std::int16_t>(word) >> (extended ? 3 : 4);
        AppendUnit(steps * 0.0625, 1, 4, "°C", out);
    }

    // Temperatures in 13-bit two's complement, 0.0625 °C a step; the sensor's bits 15-13 are
    // its flags against the limits.
    static void AppendJc42(std::uint32_t pointer, std::uint16_t word, DecodedFrame& out) {
        if (pointer >= 0x02 && pointer <= 0x05) {
            const int steps = static_cast<std::int16_t>(word << 3) >> 3;
            AppendUnit(steps * 0.0625, 1, 4, "°C", out);
            if (pointer == 0x05) {
                AppendFlags(out, word, kJc42TemperatureBits);
                for (const std::string_view flag : out.flags) out.text.append(", ").append(flag);
            }
            return;
        }
        AppendHexNumber(out.text, word, 4);
        SetNumber(out, word, {});
        if (pointer != 0x01) return;
        AppendFlags(out, word, kJc42ConfigBits);
        AppendFlagsText(out);
        constexpr const char* kHysteresis[] = {"0", "1.5", "3", "6"};
        out.text.append(", hysteresis ").append(kHysteresis[(word >> 9) & 0x3]).append(" °C");
    }

    void AppendIna(std::uint32_t pointer, std::uint16_t word, DecodedFrame& out) {
        const bool is219 = kind_ == DeviceKind::Ina219;
        switch (pointer) {
            case 0x00:
                AppendInaConfig(word, out);
                return;
            case 0x01:
                if (is219) {
                    AppendUnit(static_cast<std::int16_t>(word) * 0.01, 2, 2, "mV", out);
                } else {
                    AppendUnit(static_cast<std::int16_t>(word) * 0.0025, 1, 4, "mV", out);
                }
                return;
            case 0x02:
                if (is219) {
                    AppendUnit((word >> 3) * 0.004, 3, 3, "V", out);
                    AppendFlags(out, word, kInaBusBits);
                    for (const std::string_view flag : out.flags)
                        out.text.append(", ").append(flag);
                } else {
                    AppendUnit(word * 0.00125, 3, 5, "V", out);
                }
                return;
            case 0x03:
            case 0x04:
                AppendCurrentOrPower(pointer == 0x04, word, out);
                return;
            case 0x05:
                calibration_ = static_cast<std::uint16_t>(is219 ? word & 0xFFFE : word);
                AppendInteger(out.text, *calibration_);
                SetNumber(out, *calibration_, {});
                if (const auto step = CurrentStep()) {
                    out.text += " (current ";
                    AppendDecimal(out.text, *step * 1000, 1, 6);
                    out.text += " mA a step)";
                }
                return;
            case 0x06:
                AppendHexNumber(out.text, word, 4);
                AppendFlags(out, word, kIna226MaskBits);
                AppendFlagsText(out);
                return;
            case 0xFE:
                AppendHexNumber(out.text, word, 4);
                if (word == 0x5449) out.text += " (\"TI\")";
                return;
            default:
                AppendHexNumber(out.text, word, 4);
                SetNumber(out, word, {});
                return;
        }
    }

    void AppendInaConfig(std::uint16_t word, DecodedFrame& out) const {
        AppendHexNumber(out.text, word, 4);
        AppendFlags(out, word, kInaResetBit);
        for (const std::string_view flag : out.flags) out.text.append(": ").append(flag);
        out.text += out.flags.empty() ? ": " : ", ";
        if (kind_ == DeviceKind::Ina219) {
            constexpr const char* kRanges[] = {"±40 mV", "±80 mV", "±160 mV", "±320 mV"};
            out.text += (word & 0x2000) ? "32 V, " : "16 V, ";
            out.text.append(kRanges[(word >> 11) & 0x3]).append(", bus ");
            AppendIna219Adc((word >> 7) & 0xF, out.text);
            out.text += ", shunt ";
            AppendIna219Adc((word >> 3) & 0xF, out.text);
        } else {
            constexpr int kAverages[] = {1, 4, 16, 64, 128, 256, 512, 1024};
            constexpr const char* kTimes[] = {"140 µs", "204 µs",   "332 µs",   "588 µs",
                                              "1.1 ms", "2.116 ms", "4.156 ms", "8.244 ms"};
            out.text += "average ";
            AppendInteger(out.text, kAverages[(word >> 9) & 0x7]);
            out.text.append(", bus ").append(kTimes[(word >> 6) & 0x7]);
            out.text.append(", shunt ").append(kTimes[(word >> 3) & 0x7]);
        }
        out.text.append(", ").append(kInaModes[word & 0x7]);
        SetNumber(out, word, {});
    }

    // Amperes a bit of the current register, where calibration and shunt are known.
    std::optional<double> CurrentStep() const {
        if (!calibration_ || *calibration_ == 0 || !config_.shuntOhms) return std::nullopt;
        const double scale = kind_ == DeviceKind::Ina219 ? 0.04096 : 0.00512;
        return scale / (*calibration_ * *config_.shuntOhms);
    }

    void AppendCurrentOrPower(bool isCurrent, std::uint16_t word, DecodedFrame& out) const {
        const auto step = CurrentStep();
        if (!step) {
            AppendHexNumber(out.text, word, 4);
            out.text += !config_.shuntOhms ? " (needs shunt=OHMS and the calibration)"
                                           : " (the calibration is not seen yet)";
            return;
        }
        if (isCurrent) {
            AppendUnit(static_cast<std::int16_t>(word) * *step * 1000, 1, 3, "mA", out);
        } else {
            const double powerStep = *step * (kind_ == DeviceKind::Ina219 ? 20 : 25);
            AppendUnit(word * powerStep * 1000, 1, 3, "mW", out);
        }
        out.text += " (";
        AppendHexNumber(out.text, word, 4);
        out.text += ")";
    }

    DeviceKind kind_;
    std::span<const SensorRegister> registers_;
    std::optional<std::uint16_t> calibration_;
    bool extendedMode_ = false;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakeSensor(const DeviceConfig& config) {
    return std::make_unique<Sensor>(config);
}

void AppendSensorRegisters(std::string& out, DeviceKind kind) {
    out += "\nRegisters (1-byte pointer, words high byte first):\n";
    for (const SensorRegister& known : RegistersOf(kind)) {
        std::string line = "  0x";
        AppendHex(line, known.pointer, 2);
        line.append("  ").append(known.name);
        line.append(line.size() < 24 ? 24 - line.size() : 1, ' ');
        line += known.bytes == 2 ? "word  " : "byte  ";
        line.append(known.meaning);
        out.append(line).append("\n");
    }
}

}  // namespace veskar::decode
