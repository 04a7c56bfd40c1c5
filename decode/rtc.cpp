// The DS1307 and DS3231 real-time clocks: BCD time registers behind a pointer that steps on
// with every byte, so a read or write of several bytes covers several registers. The time
// registers read as one date and time; the others by name.

#include <array>

#include "decode/families.h"
#include "decode/pointer_device.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::uint32_t kDs1307Control = 0x07;
constexpr std::uint32_t kDs1307Last = 0x3F;  // registers 0x08-0x3F are battery-backed RAM
constexpr std::uint32_t kDs3231Last = 0x12;

enum Register : std::uint8_t {
    kSeconds,
    kMinutes,
    kHours,
    kDay,
    kDate,
    kMonth,
    kYear,
};

constexpr const char* kTimeNames[] = {"Seconds", "Minutes", "Hours", "Day",
                                      "Date",    "Month",   "Year"};
constexpr const char* kDs3231Names[] = {
    "Seconds",       "Minutes",       "Hours",         "Day",           "Date",
    "Month",         "Year",          "Alarm1Seconds", "Alarm1Minutes", "Alarm1Hours",
    "Alarm1DayDate", "Alarm2Minutes", "Alarm2Hours",   "Alarm2DayDate", "Control",
    "Status",        "AgingOffset",   "Temperature",   "TemperatureLSB"};

// Bit names, bit 0 first.
constexpr const char* kDs1307ControlBits[] = {nullptr, nullptr, nullptr, nullptr,
                                              "SQWE",  nullptr, nullptr, "OUT"};
constexpr const char* kDs3231ControlBits[] = {"A1IE",  "A2IE", "INTCN", nullptr,
                                              nullptr, "CONV", "BBSQW", "EOSC#"};
constexpr const char* kDs3231StatusBits[] = {"A1F",   "A2F",   "BSY",   "EN32KHZ",
                                             nullptr, nullptr, nullptr, "OSF"};

// One transfer's registers: the bytes read or written, at the registers they land on.
struct RegisterImage {
    std::array<std::uint8_t, 64> bytes{};
    std::array<bool, 64> present{};

    bool Has(std::uint32_t first, std::uint32_t last) const {
        for (std::uint32_t r = first; r <= last; ++r) {
            if (!present[r]) return false;
        }
        return true;
    }
};

bool Bcd(std::uint8_t value, int& number) {
    if ((value & 0xF) > 9 || (value >> 4) > 9) return false;
    number = (value >> 4) * 10 + (value & 0xF);
    return true;
}

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

class Rtc : public PointerDevice {
  public:
    explicit Rtc(const DeviceConfig& config)
        : PointerDevice(config, 1, true),
          isDs3231_(config.type->kind == DeviceKind::Ds3231),
          last_(isDs3231_ ? kDs3231Last : kDs1307Last) {}

  protected:
    std::uint32_t PointerAfter(std::uint32_t pointer, std::size_t count) const override {
        return static_cast<std::uint32_t>((pointer + count) % (last_ + 1));
    }

    void AppendPointer(std::uint32_t pointer, DecodedFrame& out) override {
        out.text += "pointer ";
        AppendHexNumber(out.text, pointer, 2);
        if (const char* name = NameOf(pointer)) out.text.append(" (").append(name).append(")");
    }

    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        RegisterImage image;
        std::uint32_t r = pointer;
        for (std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), last_ + 1))) {
            if (r > last_) r = 0;
            image.bytes[r] = byte;
            image.present[r] = true;
            ++r;
        }
        out.text += isWrite ? "write " : "read ";
        const char* separator = "";
        if (image.Has(kSeconds, kYear) || image.Has(kSeconds, kHours) || image.Has(kDate, kYear)) {
            AppendDateTime(image, out);
            separator = ", ";
        }
        for (std::uint32_t reg = 0; reg <= last_; ++reg) {
            if (!image.present[reg] || IsInDateTime(image, reg)) continue;
            // The temperature's fraction is shown with its whole degrees.
            if (isDs3231_ && reg == 0x12 && image.present[0x11]) continue;
            out.text += separator;
            separator = ", ";
            if (!isDs3231_ && reg > kDs1307Control) {
                reg = AppendRam(image, reg, out);
            } else {
                AppendOneRegister(image, reg, out);
            }
        }
        if (bytes.size() > last_ + 1) out.text += " (the pointer wrapped)";
    }

  private:
    const char* NameOf(std::uint32_t reg) const {
        if (isDs3231_) return reg <= kDs3231Last ? kDs3231Names[reg] : nullptr;
        if (reg <= kYear) return kTimeNames[reg];
        return reg == kDs1307Control ? "Control" : "RAM";
    }

    static bool IsInDateTime(const RegisterImage& image, std::uint32_t reg) {
        const bool time = image.Has(kSeconds, kHours);
        const bool date = image.Has(kDate, kYear);
        return (time && reg <= kHours) || (date && reg >= kDate && reg <= kYear) ||
               (time && date && reg == kDay);
    }

    // "2026-12-11 14:03:07, day 5", with what the registers' flag bits say.
    void AppendDateTime(const RegisterImage& image, DecodedFrame& out) {
        const bool hasTime = image.Has(kSeconds, kHours);
        const bool hasDate = image.Has(kDate, kYear);
        const auto& b = image.bytes;
        int seconds = 0, minutes = 0, hours = 0, date = 0, month = 0, year = 0;
        bool valid = true;
        bool twelveHour = false;
        bool pm = false;
        if (hasDate) {
            valid = Bcd(b[kDate] & 0x3F, date) && Bcd(b[kMonth] & 0x1F, month) &&
                    Bcd(b[kYear], year) && date >= 1 && date <= 31 && month >= 1 && month <= 12;
            year += 2000 + (isDs3231_ && (b[kMonth] & 0x80) ? 100 : 0);
        }
        if (hasTime) {
            twelveHour = (b[kHours] & 0x40) != 0;
            pm = twelveHour && (b[kHours] & 0x20) != 0;
            const bool timeValid =
                Bcd(b[kSeconds] & 0x7F, seconds) && Bcd(b[kMinutes] & 0x7F, minutes) &&
                Bcd(b[kHours] & (twelveHour ? 0x1F : 0x3F), hours) && seconds < 60 &&
                minutes < 60 && (twelveHour ? hours >= 1 && hours <= 12 : hours < 24);
            valid = valid && timeValid;
            if (twelveHour) hours = hours % 12 + (pm ? 12 : 0);
        }
        std::string& value = out.value;
        if (hasDate) {
            AppendInteger(value, year);
            value += "-";
            AppendTwoDigits(value, month);
            value += "-";
            AppendTwoDigits(value, date);
        }
        if (hasTime) {
            if (hasDate) value += " ";
            AppendTwoDigits(value, hours);
            value += ":";
            AppendTwoDigits(value, minutes);
            value += ":";
            AppendTwoDigits(value, seconds);
        }
        if (valid) {
            out.text += value;
            out.valueKind = ValueKind::Text;
        } else {
            // The registers as they are: their digits would mislead.
            value.clear();
            const std::uint32_t first = hasTime ? kSeconds : kDate;
            const std::uint32_t last = hasDate ? kYear : kHours;
            out.text += "time registers ";
            AppendBytesText(out.text,
                            std::span<const std::uint8_t>(b).subspan(first, last - first + 1));
            out.error = "not a valid date or time: a field is not BCD or out of range";
        }
        if (hasTime && twelveHour) out.text += pm ? " (12-hour mode, PM)" : " (12-hour mode, AM)";
        if (hasTime && !isDs3231_ && (b[kSeconds] & 0x80)) {
            out.text += ", clock halted";
            out.flags.push_back("CH");
        }
        if (hasTime && hasDate) {
            out.text += ", day ";
            AppendInteger(out.text, b[kDay] & 0x07);
        }
    }

    void AppendOneRegister(const RegisterImage& image, std::uint32_t reg, DecodedFrame& out) {
        const std::uint8_t byte = image.bytes[reg];
        out.text.append(NameOf(reg)).append(" = ");
        if (isDs3231_ && reg == 0x11) {
            // The temperature: whole degrees here, quarters in the next register's bits 7-6.
            const int quarters = image.present[0x12] ? image.bytes[0x12] >> 6 : 0;
            const double celsius = static_cast<std::int8_t>(byte) + quarters * 0.25;
            AppendDecimal(out.text, celsius, 2, 2);
            out.text += " °C";
            SetNumber(out, celsius, "°C");
            return;
        }
        int number = 0;
        const bool isControl = (isDs3231_ && reg == 0x0E) || (!isDs3231_ && reg == kDs1307Control);
        if (isControl || (isDs3231_ && reg == 0x0F)) {
            AppendHexNumber(out.text, byte, 2);
            const std::size_t before = out.flags.size();
            AppendFlags(out, byte,
                        !isDs3231_    ? std::span<const char* const>(kDs1307ControlBits)
                        : reg == 0x0E ? std::span<const char* const>(kDs3231ControlBits)
                                      : std::span<const char* const>(kDs3231StatusBits));
            if (isControl) {
                AppendFlagsInParentheses(out, before, {"square wave ", SquareWaveOf(byte)});
            } else {
                AppendFlagsInParentheses(out, before);
            }
            return;
        }
        if (isDs3231_ && reg == 0x10) {
            AppendInteger(out.text, static_cast<std::int8_t>(byte));
            return;
        }
        if (reg <= kYear && reg != kDay && Bcd(byte & (reg == kSeconds ? 0x7F : 0x3F), number)) {
            AppendInteger(out.text, number);
            if (reg == kSeconds && !isDs3231_ && (byte & 0x80)) {
                out.text += " (clock halted)";
                out.flags.push_back("CH");
            }
            return;
        }
        if (reg == kDay) {
            AppendInteger(out.text, byte & 0x07);
            return;
        }
        AppendHexNumber(out.text, byte, 2);
    }

    // The run of RAM bytes from `first`; returns its last register.
    std::uint32_t AppendRam(const RegisterImage& image, std::uint32_t first, DecodedFrame& out) {
        std::uint32_t last = first;
        while (last < last_ && image.present[last + 1]) ++last;
        out.text += "RAM ";
        AppendHexNumber(out.text, first, 2);
        if (last > first) {
            out.text += "-";
            AppendHexNumber(out.text, last, 2);
        }
        out.text += ": ";
        AppendBytesText(
            out.text, std::span<const std::uint8_t>(image.bytes).subspan(first, last - first + 1));
        return last;
    }

    const char* SquareWaveOf(std::uint8_t control) const {
        constexpr const char* kDs1307Rates[] = {"1 Hz", "4.096 kHz", "8.192 kHz", "32.768 kHz"};
        constexpr const char* kDs3231Rates[] = {"1 Hz", "1.024 kHz", "4.096 kHz", "8.192 kHz"};
        return isDs3231_ ? kDs3231Rates[(control >> 3) & 0x3] : kDs1307Rates[control & 0x3];
    }

    bool isDs3231_;
    std::uint32_t last_;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakeRtc(const DeviceConfig& config) {
    return std::make_unique<Rtc>(config);
}

void AppendRtcRegisters(std::string& out, DeviceKind kind) {
    out +=
        "\nRegisters (1-byte pointer that steps on with every byte; BCD):\n"
        "  0x00  Seconds (bit 7: clock halt on the DS1307)\n"
        "  0x01  Minutes\n"
        "  0x02  Hours (bit 6: 12-hour mode, bit 5 then PM)\n"
        "  0x03  Day (1-7)\n"
        "  0x04  Date\n"
        "  0x05  Month (bit 7 on the DS3231: century)\n"
        "  0x06  Year (2000 + the value)\n";
    out += kind == DeviceKind::Ds3231
               ? "  0x07-0x0A  Alarm 1, 0x0B-0x0D  Alarm 2\n"
                 "  0x0E  Control (EOSC#, BBSQW, CONV, rate, INTCN, A2IE, A1IE)\n"
                 "  0x0F  Status (OSF, EN32KHZ, BSY, A2F, A1F)\n"
                 "  0x10  AgingOffset (signed)\n"
                 "  0x11-0x12  Temperature (°C in 0.25 steps)\n"
               : "  0x07  Control (OUT, SQWE, rate)\n"
                 "  0x08-0x3F  RAM\n";
}

}  // namespace veskar::decode
