#include "decode/device_decoder.h"

#include "decode/families.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::size_t kMaxBytesInText = 16;

}  // namespace

std::string_view NameOf(Op op) {
    constexpr std::string_view kNames[] = {
        "",
        "send_byte",
        "receive_byte",
        "write_byte",
        "write_word",
        "read_byte",
        "read_word",
        "process_call",
        "block_write",
        "block_read",
        "block_process_call",
        "write32",
        "read32",
        "write64",
        "read64",
        "host_notify",
        "alert_response",
        "read",
        "write",
        "address_only",
    };
    return kNames[static_cast<std::size_t>(op)];
}

std::string_view NameOf(PecStatus pec) {
    switch (pec) {
        case PecStatus::Ok:
            return "ok";
        case PecStatus::Bad:
            return "bad";
        case PecStatus::None:
            break;
    }
    return {};
}

void DeviceDecoder::DecodeAddressOnly(const FrameView&, DecodedFrame& out) {
    AppendAddressOnlyText(out.text, false);
}

std::unique_ptr<DeviceDecoder> MakeDeviceDecoder(const DeviceConfig& config) {
    switch (config.type->kind) {
        case DeviceKind::I2c:
            return MakePlainI2c(config);
        case DeviceKind::Smbus:
            return MakeSmbusDevice(config);
        case DeviceKind::Pmbus:
            return MakePmbusDevice(config);
        case DeviceKind::SbsBattery:
            return MakeSbsBattery(config);
        case DeviceKind::SbsCharger:
            return MakeSbsCharger(config);
        case DeviceKind::SmbusHost:
            return MakeSmbusHost(config);
        case DeviceKind::SmbusAlert:
            return MakeSmbusAlert(config);
        case DeviceKind::SmbusArp:
            return MakeSmbusArp(config);
        case DeviceKind::Eeprom:
            return MakeEeprom(config);
        case DeviceKind::Edid:
            return MakeEdid(config);
        case DeviceKind::Lm75:
        case DeviceKind::Tmp102:
        case DeviceKind::Ina219:
        case DeviceKind::Ina226:
        case DeviceKind::Jc42:
            return MakeSensor(config);
        case DeviceKind::Pcf857x:
            return MakePcf857x(config);
        case DeviceKind::Mcp23017:
            return MakeMcp23017(config);
        case DeviceKind::Pca9685:
            return MakePca9685(config);
        case DeviceKind::Ds1307:
        case DeviceKind::Ds3231:
            return MakeRtc(config);
        case DeviceKind::Registers:
            return MakeRegisterMap(config);
    }
    return MakePlainI2c(config);
}

void AppendCommandList(std::string& out, const DeviceType& type) {
    switch (type.kind) {
        case DeviceKind::Pmbus:
            AppendPmbusCommands(out);
            break;
        case DeviceKind::SbsBattery:
        case DeviceKind::SbsCharger:
            AppendSbsCommands(out, type.kind == DeviceKind::SbsCharger);
            break;
        case DeviceKind::SmbusArp:
            AppendArpCommands(out);
            break;
        case DeviceKind::Lm75:
        case DeviceKind::Tmp102:
        case DeviceKind::Ina219:
        case DeviceKind::Ina226:
        case DeviceKind::Jc42:
            AppendSensorRegisters(out, type.kind);
            break;
        case DeviceKind::Mcp23017:
        case DeviceKind::Pca9685:
            AppendExpanderRegisters(out, type.kind);
            break;
        case DeviceKind::Ds1307:
        case DeviceKind::Ds3231:
            AppendRtcRegisters(out, type.kind);
            break;
        default:
            break;
    }
}

void AppendAddressOnlyText(std::string& out, bool afterMemoryWrite) {
    out += afterMemoryWrite
               ? "address only: acknowledge polling after the write, a quick command, or a probe "
                 "nobody answered"
               : "address only: a quick command, a probe nobody answered, or acknowledge polling";
}

void SetRaw(DecodedFrame& out, std::span<const std::uint8_t> bytes) {
    AppendHexBytes(out.raw, bytes, false);
}

void SetNumber(DecodedFrame& out, double value, std::string_view unit) {
    out.valueKind = ValueKind::Number;
    out.value.clear();
    AppendDecimal(out.value, value, 0, 6);
    out.unit = unit;
}

void AppendDeviceTextValue(std::span<const std::uint8_t> bytes, DecodedFrame& out) {
    out.valueKind = ValueKind::Text;
    out.value.clear();
    AppendDeviceText(out.value, bytes);
    out.text.append("\"").append(out.value).append("\"");
}

void AppendPecText(DecodedFrame& out) {
    if (out.pec == PecStatus::Ok) out.text += ", PEC ok";
    if (out.pec == PecStatus::Bad) out.text += ", PEC bad";
}

void AppendBytesText(std::string& out, std::span<const std::uint8_t> bytes) {
    AppendHexBytes(out, bytes.first(std::min(bytes.size(), kMaxBytesInText)), true);
    if (bytes.size() > kMaxBytesInText) {
        out += " ... (";
        AppendInteger(out, static_cast<std::int64_t>(bytes.size()));
        out += " bytes)";
    }
}

void AppendFlags(DecodedFrame& out, std::uint32_t value, std::span<const char* const> names) {
    for (std::size_t bit = names.size(); bit-- > 0;) {
        if (((value >> bit) & 1U) != 0 && names[bit] != nullptr) out.flags.push_back(names[bit]);
    }
}

void AppendFlagsText(DecodedFrame& out) {
    if (out.flags.empty()) {
        out.text += ": none";
        return;
    }
    const char* separator = ": ";
    for (const std::string_view flag : out.flags) {
        out.text.append(separator).append(flag);
        separator = ", ";
    }
}

void AppendFlagsInParentheses(DecodedFrame& out, std::size_t from,
                              std::initializer_list<std::string_view> more) {
    const char* separator = " (";
    for (std::size_t i = from; i < out.flags.size(); ++i) {
        out.text.append(separator).append(out.flags[i]);
        separator = ", ";
    }
    if (more.size() > 0) {
        out.text += out.flags.size() > from ? "; " : " (";
        for (const std::string_view part : more) out.text += part;
    }
    if (out.flags.size() > from || more.size() > 0) out.text += ")";
}

void SetTooFewBytes(DecodedFrame& out, std::size_t got, std::size_t needed) {
    out.error = "too few bytes: ";
    AppendInteger(out.error, static_cast<std::int64_t>(got));
    out.error += " of ";
    AppendInteger(out.error, static_cast<std::int64_t>(needed));
}

}  // namespace veskar::decode
