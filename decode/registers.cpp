// The plain I2C device (a register pointer, bytes of unknown meaning) and the user's own chips,
// described register by register in a device map.

#include <algorithm>
#include <cmath>

#include "decode/families.h"
#include "decode/pointer_device.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

class PlainI2c : public PointerDevice {
  public:
    explicit PlainI2c(const DeviceConfig& config)
        : PointerDevice(config, config.pointerBytes, true) {}

    void DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) override {
        // Without the pointer write just before it, a read may come from anywhere: many devices
        // step their pointer on.
        if (opening == nullptr || pointerBytes_ == 0) {
            out.op = Op::Read;
            out.text += "read: ";
            AppendBytesText(out.text, frame.data);
            SetRaw(out, frame.data);
            return;
        }
        PointerDevice::DecodeRead(frame, opening, out);
    }

  protected:
    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        out.text += isWrite ? "write" : "read";
        if (pointerBytes_ > 0) {
            out.text += " register ";
            AppendHexNumber(out.text, pointer, pointerBytes_ * 2);
        }
        out.text += ": ";
        AppendBytesText(out.text, bytes);
    }
};

std::int64_t SignExtend64(std::uint64_t value, int bits) {
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return static_cast<std::int64_t>((value ^ sign) - sign);
}

// BCD digits, most significant nibble first; false where a nibble is not a digit.
bool FromBcd(std::uint64_t value, int bytes, std::int64_t& number) {
    number = 0;
    for (int shift = bytes * 8 - 4; shift >= 0; shift -= 4) {
        const auto digit = static_cast<int>((value >> shift) & 0xF);
        if (digit > 9) return false;
        number = number * 10 + digit;
    }
    return true;
}

double Linear11(std::uint64_t word) {
    const auto mantissa = static_cast<int>(((word & 0x7FF) ^ 0x400) - 0x400);
    const auto exponent = static_cast<int>((((word >> 11) & 0x1F) ^ 0x10) - 0x10);
    return std::ldexp(mantissa, exponent);
}

class RegisterMap : public PointerDevice {
  public:
    explicit RegisterMap(const DeviceConfig& config)
        : PointerDevice(config, config.pointerBytes, config.bigEndian),
          registers_(config.registers) {
        std::sort(
            registers_.begin(), registers_.end(),
            [](const RegisterLayout& a, const RegisterLayout& b) { return a.pointer < b.pointer; });
        // Without a pointer the device has one register, always the one read or written.
        if (pointerBytes_ == 0) SetPointer(registers_.empty() ? 0 : registers_.front().pointer);
    }

    void ForgetPosition() override {
        if (pointerBytes_ > 0) PointerDevice::ForgetPosition();
    }

  protected:
    void AppendPointer(std::uint32_t pointer, DecodedFrame& out) override {
        if (const RegisterLayout* layout = Find(pointer)) {
            out.name = layout->name;
            out.text += layout->name;
            return;
        }
        PointerDevice::AppendPointer(pointer, out);
    }

    void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes, bool isWrite,
                        DecodedFrame& out) override {
        if (isWrite) out.text += "write ";
        const RegisterLayout* layout = Find(pointer);
        if (layout == nullptr) {
            out.text += "register ";
            AppendHexNumber(out.text, pointer, pointerBytes_ * 2);
            out.text += ": ";
            AppendBytesText(out.text, bytes);
            return;
        }
        out.name = layout->name;
        out.text += layout->name;
        out.text += " = ";
        const std::size_t width = layout->widthBits / 8;
        if (bytes.size() < width) {
            AppendBytesText(out.text, bytes);
            SetTooFewBytes(out, bytes.size(), width);
            return;
        }
        const auto value = width == 0 ? bytes : bytes.first(width);
        AppendValue(*layout, value, out);
        if (bytes.size() > value.size()) {
            out.text += " (+";
            AppendInteger(out.text, static_cast<std::int64_t>(bytes.size() - value.size()));
            out.text += " bytes after it)";
        }
    }

  private:
    const RegisterLayout* Find(std::uint32_t pointer) const {
        const auto at = std::lower_bound(registers_.begin(), registers_.end(), pointer,
                                         [](const RegisterLayout& layout, std::uint32_t wanted) {
                                             return layout.pointer < wanted;
                                         });
        return at != registers_.end() && at->pointer == pointer ? &*at : nullptr;
    }

    std::uint64_t Unsigned(std::span<const std::uint8_t> bytes) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            value = config_.bigEndian ? value << 8 | bytes[i]
                                      : value | std::uint64_t{bytes[i]} << (8 * i);
        }
        return value;
    }

    void AppendValue(const RegisterLayout& layout, std::span<const std::uint8_t> bytes,
                     DecodedFrame& out) const {
        if (layout.format == RegisterFormat::Text) {
            AppendDeviceTextValue(bytes, out);
            return;
        }
        if (layout.format == RegisterFormat::Hex || layout.widthBits == 0) {
            if (bytes.size() <= 4) {
                AppendHexNumber(out.text, static_cast<std::uint32_t>(Unsigned(bytes)),
                                static_cast<int>(bytes.size() * 2));
            } else {
                AppendBytesText(out.text, bytes);
            }
            return;
        }
        const std::uint64_t raw = Unsigned(bytes);
        double number;
        if (layout.format == RegisterFormat::Bcd) {
            std::int64_t digits;
            if (!FromBcd(raw, static_cast<int>(bytes.size()), digits)) {
                AppendHexNumber(out.text, static_cast<std::uint32_t>(raw), layout.widthBits / 4);
                out.error = "not BCD: a nibble above 9";
                return;
            }
            number = static_cast<double>(digits);
        } else if (layout.format == RegisterFormat::Linear11) {
            number = Linear11(raw);
        } else if (layout.isSigned) {
            number = static_cast<double>(SignExtend64(raw, layout.widthBits) >> layout.shift);
        } else {
            number = static_cast<double>(raw >> layout.shift);
        }
        number = number * layout.scale + layout.offset;
        if (!layout.fields.empty()) {
            AppendHexNumber(out.text, static_cast<std::uint32_t>(raw), layout.widthBits / 4);
            AppendFields(layout, raw, out);
            SetNumber(out, number, layout.unit);
            return;
        }
        const int decimals = layout.format == RegisterFormat::Linear11
                                 ? std::max<int>(layout.decimals, 3)
                                 : layout.decimals;
        AppendDecimal(out.text, number, std::min(decimals, 1), decimals);
        if (!layout.unit.empty()) out.text.append(" ").append(layout.unit);
        if (layout.scale != 1.0 || layout.offset != 0.0 || layout.shift != 0) {
            out.text += " (";
            AppendHexNumber(out.text, static_cast<std::uint32_t>(raw), layout.widthBits / 4);
            out.text += ")";
        }
        SetNumber(out, number, layout.unit);
    }

    static void AppendFields(const RegisterLayout& layout, std::uint64_t raw, DecodedFrame& out) {
        const char* separator = ": ";
        for (const RegisterField& field : layout.fields) {
            const auto value = static_cast<std::uint32_t>((raw >> field.lsb) &
                                                          ((std::uint64_t{1} << field.width) - 1));
            if (field.width == 1 && field.values.empty()) {
                if (value == 0) continue;
                out.flags.push_back(field.name);
                out.text.append(separator).append(field.name);
            } else {
                out.text.append(separator).append(field.name).append("=");
                const auto named =
                    std::find_if(field.values.begin(), field.values.end(),
                                 [value](const auto& entry) { return entry.first == value; });
                if (named != field.values.end()) {
                    out.text += named->second;
                } else {
                    AppendInteger(out.text, value);
                }
            }
            separator = ", ";
        }
    }

    std::vector<RegisterLayout> registers_;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakePlainI2c(const DeviceConfig& config) {
    return std::make_unique<PlainI2c>(config);
}

std::unique_ptr<DeviceDecoder> MakeRegisterMap(const DeviceConfig& config) {
    return std::make_unique<RegisterMap>(config);
}

}  // namespace veskar::decode
