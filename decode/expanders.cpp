// I/O expanders and the PWM driver: the PCF8574/PCF8575 (no registers: a write sets the pins,
// a read returns them), the MCP23017 (registers in BANK=0 or BANK=1 order, the pointer stepping
// on unless IOCON.SEQOP stops it) and the PCA9685 (the pointer stepping on where MODE1.AI says
// so; each LED channel's four registers read as one duty cycle).

#include <array>
#include <optional>

#include "decode/families.h"
#include "decode/pointer_device.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::size_t kMaxStatesInText = 8;

// "0x5A (01011010)": the pins, most significant first.
void AppendPins(std::uint32_t pins, int bits, DecodedFrame& out) {
    AppendHexNumber(out.text, pins, bits / 4);
    out.text += " (";
    for (int bit = bits - 1; bit >= 0; --bit) {
        out.text.push_back(((pins >> bit) & 1U) != 0 ? '1' : '0');
        if (bit == 8) out.text.push_back(' ');
    }
    out.text += ")";
}

class Pcf857x : public DeviceDecoder {
  public:
    explicit Pcf857x(const DeviceConfig& config)
        : DeviceDecoder(config), bytes_(config.type->pinBytes) {}

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override {
        out.op = Op::Write;
        out.text += "write ";
        AppendStates(frame.data, out);
    }

    void DecodeRead(const FrameView& frame, const FrameView*, DecodedFrame& out) override {
        out.op = Op::Read;
        AppendStates(frame.data, out);
    }

  private:
    // Each state the frame holds (one byte, or two low port first); the last one stays.
    void AppendStates(std::span<const std::uint8_t> data, DecodedFrame& out) const {
        SetRaw(out, data);
        out.text += "pins = ";
        const std::size_t states = data.size() / bytes_;
        if (states == 0) {
            AppendBytesText(out.text, data);
            SetTooFewBytes(out, data.size(), bytes_);
            return;
        }
        for (std::size_t i = 0; i < states; ++i) {
            if (i == kMaxStatesInText) {
                out.text += ", ... (";
                AppendInteger(out.text, static_cast<std::int64_t>(states));
                out.text += " states)";
                break;
            }
            if (i > 0) out.text += ", ";
            const auto state = data.subspan(i * bytes_, bytes_);
            const std::uint32_t pins = bytes_ == 2 ? (state[0] | state[1] << 8) : state[0];
            AppendPins(pins, bytes_ * 8, out);
            SetNumber(out, pins, {});
        }
    }

    std::size_t bytes_;
};

// MCP23017 register names, in the order of BANK=0 (A and B side by side) and of BANK=1 (port A
// at 0x00-0x0A, port B at 0x10-0x1A).
constexpr const char* kMcpBank0[] = {
    "IODIRA",  "IODIRB",  "IPOLA", "IPOLB", "GPINTENA", "GPINTENB", "DEFVALA", "DEFVALB",
    "INTCONA", "INTCONB", "IOCON", "IOCON", "GPPUA",    "GPPUB",    "INTFA",   "INTFB",
    "INTCAPA", "INTCAPB", "GPIOA", "GPIOB", "OLATA",    "OLATB"};
constexpr const char* kMcpBank1A[] = {"IODIRA", "IPOLA", "GPINTENA", "DEFVALA", "INTCONA", "IOCON",
                                      "GPPUA",  "INTFA", "INTCAPA",  "GPIOA",   "OLATA"};
constexpr const char* kMcpBank1B[] = {"IODIRB", "IPOLB", "GPINTENB", "DEFVALB", "INTCONB", "IOCON",
                                      "GPPUB",  "INTFB", "INTCAPB",  "GPIOB",   "OLATB"};
constexpr const char* kIoconBits[] = {nullptr,  "INTPOL", "ODR",    "HAEN",
                                      "DISSLW", "SEQOP",  "MIRROR", "BANK"};
constexpr std::uint8_t kIoconBank = 0x80;
constexpr std::uint8_t kIoconSeqop = 0x20;

class Mcp23017 : public PointerDevice {
  public:
    explicit Mcp23017(const DeviceConfig& config) : PointerDevice(config, 1, true) {}

  protected:
    void AppendPointer(std::uint32_t pointer, DecodedFrame& out) override {
        if (const char* name = NameOf(pointer)) {
            out.name = name;
            out.text += name;
            return;
        }
        PointerDevice::AppendPointer(pointer, out);
    }

    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        if (isWrite) out.text += "write ";
        if (const char* name = NameOf(pointer)) out.name = name;
        std::uint32_t reg = pointer;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i < kMaxStatesInText) {
                if (i > 0) out.text += ", ";
                AppendOne(reg, bytes[i], out);
            }
            if (IsIocon(reg)) {
                // The layout and the stepping change from the next byte on.
                bank1_ = (bytes[i] & kIoconBank) != 0;
                seqop_ = (bytes[i] & kIoconSeqop) != 0;
            }
            reg = Next(reg);
        }
        if (bytes.size() > kMaxStatesInText) {
            out.text += ", ... (";
            AppendInteger(out.text, static_cast<std::int64_t>(bytes.size()));
            out.text += " bytes)";
        }
        after_ = reg;
    }

    // Where the transfer just decoded left the pointer.
    std::uint32_t PointerAfter(std::uint32_t, std::size_t) const override { return after_; }

  private:
    const char* NameOf(std::uint32_t reg) const {
        if (!bank1_) return reg < std::size(kMcpBank0) ? kMcpBank0[reg] : nullptr;
        if (reg < std::size(kMcpBank1A)) return kMcpBank1A[reg];
        if (reg >= 0x10 && reg - 0x10 < std::size(kMcpBank1B)) return kMcpBank1B[reg - 0x10];
        return nullptr;
    }

    bool IsIocon(std::uint32_t reg) const {
        return bank1_ ? (reg == 0x05 || reg == 0x15) : (reg == 0x0A || reg == 0x0B);
    }

    // Sequential mode steps through the registers; byte mode (SEQOP) stays, or in BANK=0
    // toggles between the A and B register of a pair.
    std::uint32_t Next(std::uint32_t reg) const {
        if (seqop_) return bank1_ ? reg : reg ^ 1U;
        const std::uint32_t last = bank1_ ? 0x1A : 0x15;
        return reg >= last ? 0 : reg + 1;
    }

    void AppendOne(std::uint32_t reg, std::uint8_t value, DecodedFrame& out) const {
        const char* name = NameOf(reg);
        if (name == nullptr) {
            out.text += "register ";
            AppendHexNumber(out.text, reg, 2);
        } else {
            out.text += name;
        }
        out.text += " = ";
        if (IsIocon(reg)) {
            AppendHexNumber(out.text, value, 2);
            const std::size_t before = out.flags.size();
            AppendFlags(out, value, kIoconBits);
            AppendFlagsInParentheses(out, before);
        } else {
            AppendPins(value, 8, out);
        }
        SetNumber(out, value, {});
    }

    bool bank1_ = false;  // IOCON is 0 at power-on
    bool seqop_ = false;
    std::uint32_t after_ = 0;
};

constexpr std::uint32_t kPcaMode1 = 0x00;
constexpr std::uint32_t kPcaMode2 = 0x01;
constexpr std::uint32_t kPcaFirstLed = 0x06;
constexpr std::uint32_t kPcaAllLed = 0xFA;
constexpr std::uint32_t kPcaPrescale = 0xFE;
constexpr std::uint8_t kMode1AutoIncrement = 0x20;
constexpr double kPcaOscillatorHz = 25e6;
constexpr const char* kMode1Bits[] = {"ALLCALL", "SUB3", "SUB2",   "SUB1",
                                      "SLEEP",   "AI",   "EXTCLK", "RESTART"};
constexpr const char* kMode2Bits[] = {nullptr, nullptr, "OUTDRV", "OCH", "INVRT"};
constexpr const char* kPcaLowNames[] = {"MODE1",   "MODE2",   "SUBADR1",
                                        "SUBADR2", "SUBADR3", "ALLCALLADR"};
constexpr const char* kPcaLedParts[] = {"ON_L", "ON_H", "OFF_L", "OFF_H"};

// One transfer's registers, at the registers they land on.
struct PcaImage {
    std::array<std::uint8_t, 256> bytes{};
    std::array<bool, 256> present{};

    bool HasLed(std::uint32_t base) const {
        return present[base] && present[base + 1] && present[base + 2] && present[base + 3];
    }
};

class Pca9685 : public PointerDevice {
  public:
    explicit Pca9685(const DeviceConfig& config) : PointerDevice(config, 1, true) {}

  protected:
    void AppendPointer(std::uint32_t pointer, DecodedFrame& out) override {
        out.text += "pointer ";
        AppendHexNumber(out.text, pointer, 2);
        out.text += " (";
        AppendName(pointer, out.text);
        out.text += ")";
    }

    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        if (isWrite) out.text += "write ";
        PcaImage image;
        std::uint32_t reg = pointer;
        for (const std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), 256))) {
            image.bytes[reg] = byte;
            image.present[reg] = true;
            if (reg == kPcaMode1) autoIncrement_ = (byte & kMode1AutoIncrement) != 0;
            reg = autoIncrement_ ? (reg + 1) % 256 : reg;
        }
        after_ = reg;
        const char* separator = "";
        for (std::uint32_t r = 0; r < 256; ++r) {
            if (!image.present[r]) continue;
            out.text += separator;
            separator = ", ";
            if (IsLedBase(r) && image.HasLed(r)) {
                AppendLed(r, image, out);
                r += 3;
            } else {
                AppendOne(r, image.bytes[r], out);
            }
        }
    }

    // Where the transfer just decoded left the pointer.
    std::uint32_t PointerAfter(std::uint32_t, std::size_t) const override { return after_; }

  private:
    static bool IsLed(std::uint32_t reg) {
        return (reg >= kPcaFirstLed && reg < kPcaFirstLed + 64) ||
               (reg >= kPcaAllLed && reg < kPcaAllLed + 4);
    }
    static bool IsLedBase(std::uint32_t reg) {
        return IsLed(reg) && (reg == kPcaAllLed || (reg - kPcaFirstLed) % 4 == 0);
    }

    static void AppendLedName(std::uint32_t base, std::string& out) {
        if (base == kPcaAllLed) {
            out += "ALL_LED";
            return;
        }
        out += "LED";
        AppendInteger(out, (base - kPcaFirstLed) / 4);
    }

    static void AppendName(std::uint32_t reg, std::string& out) {
        if (reg < std::size(kPcaLowNames)) {
            out += kPcaLowNames[reg];
        } else if (IsLed(reg)) {
            const std::uint32_t base = reg >= kPcaAllLed ? kPcaAllLed : reg - (reg - 6) % 4;
            AppendLedName(base, out);
            out.append("_").append(kPcaLedParts[reg - base]);
        } else if (reg == kPcaPrescale) {
            out += "PRE_SCALE";
        } else if (reg == 0xFF) {
            out += "TestMode";
        } else {
            out += "reserved";
        }
    }

    // A channel's counts: on and off times within the 4096 steps of a period, each with its
    // full-on or full-off bit (full off wins).
    static void AppendLed(std::uint32_t base, const PcaImage& image, DecodedFrame& out) {
        const auto& b = image.bytes;
        const int on = b[base] | (b[base + 1] & 0x0F) << 8;
        const int off = b[base + 2] | (b[base + 3] & 0x0F) << 8;
        const bool fullOn = (b[base + 1] & 0x10) != 0;
        const bool fullOff = (b[base + 3] & 0x10) != 0;
        AppendLedName(base, out.text);
        out.text += " = ";
        const double duty = fullOff ? 0.0 : fullOn ? 100.0 : ((off - on) & 0xFFF) * 100.0 / 4096;
        AppendDecimal(out.text, duty, 1, 1);
        out.text += " %";
        SetNumber(out, duty, "%");
        if (fullOff || fullOn) {
            out.text += fullOff ? " (full off)" : " (full on)";
            return;
        }
        out.text += " (on at ";
        AppendInteger(out.text, on);
        out.text += ", off at ";
        AppendInteger(out.text, off);
        out.text += ")";
    }

    void AppendOne(std::uint32_t reg, std::uint8_t value, DecodedFrame& out) const {
        AppendName(reg, out.text);
        out.text += " = ";
        if (reg == kPcaPrescale) {
            AppendInteger(out.text, value);
            out.text += " (";
            AppendDecimal(out.text, kPcaOscillatorHz / (4096.0 * (value + 1)), 1, 1);
            out.text += " Hz with the internal 25 MHz oscillator)";
            SetNumber(out, value, {});
            return;
        }
        AppendHexNumber(out.text, value, 2);
        SetNumber(out, value, {});
        if (reg != kPcaMode1 && reg != kPcaMode2) return;
        const std::size_t before = out.flags.size();
        AppendFlags(out, value,
                    reg == kPcaMode1 ? std::span<const char* const>(kMode1Bits)
                                     : std::span<const char* const>(kMode2Bits));
        AppendFlagsInParentheses(out, before);
    }

    bool autoIncrement_ = false;  // MODE1.AI is clear at power-on
    std::uint32_t after_ = 0;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakePcf857x(const DeviceConfig& config) {
    return std::make_unique<Pcf857x>(config);
}

std::unique_ptr<DeviceDecoder> MakeMcp23017(const DeviceConfig& config) {
    return std::make_unique<Mcp23017>(config);
}

std::unique_ptr<DeviceDecoder> MakePca9685(const DeviceConfig& config) {
    return std::make_unique<Pca9685>(config);
}

void AppendExpanderRegisters(std::string& out, DeviceKind kind) {
    if (kind == DeviceKind::Mcp23017) {
        out +=
            "\nRegisters (1-byte pointer; BANK=0 at power-on, A and B side by side;\n"
            "BANK=1 puts port A at 0x00-0x0A and port B at 0x10-0x1A):\n";
        for (std::size_t reg = 0; reg < std::size(kMcpBank0); ++reg) {
            out += "  0x";
            AppendHex(out, static_cast<std::uint32_t>(reg), 2);
            out.append("  ").append(kMcpBank0[reg]).append("\n");
        }
        return;
    }
    out +=
        "\nRegisters (1-byte pointer, stepping on where MODE1.AI is set):\n"
        "  0x00  MODE1 (RESTART, EXTCLK, AI, SLEEP, SUB1-3, ALLCALL)\n"
        "  0x01  MODE2 (INVRT, OCH, OUTDRV, OUTNE)\n"
        "  0x02-0x05  SUBADR1-3, ALLCALLADR\n"
        "  0x06 + 4n  LEDn_ON_L, ON_H, OFF_L, OFF_H (n = 0..15): a duty cycle in % when all four "
        "are written\n"
        "  0xFA-0xFD  ALL_LED_ON_L .. ALL_LED_OFF_H\n"
        "  0xFE  PRE_SCALE: 25 MHz / (4096 x (PRE_SCALE + 1)) Hz\n";
}

}  // namespace veskar::decode
