#include "decode/device_map.h"

#include <charconv>
#include <cmath>

#include "decode/device_options.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::string_view kDirectClassNames[kDirectClassCount] = {
    "vin", "vout", "iin", "iout", "pin", "pout", "temperature", "fan", "duty", "frequency",
};
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxUnitBytes = 16;
// Scales and offsets are kept to sizes that any register value times them stays far from the
// limits of a double, so that every value prints as a plain number.
constexpr double kMaxScale = 1e6;
constexpr double kMaxOffset = 1e9;

std::string Hex2(std::int64_t value) {
    std::string text = "0x";
    AppendHex(text, static_cast<std::uint32_t>(value), 2);
    return text;
}

std::optional<std::int64_t> ParseHex(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseDecimal(std::string_view text) {
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// How many decimals a scale or offset written in decimal has (0.0625 -> 4), at most 6.
std::uint8_t DecimalsOf(double number) {
    for (std::uint8_t decimals = 0; decimals < 6; ++decimals) {
        const double scaled = number * std::pow(10.0, decimals);
        if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1.0, std::fabs(scaled))) {
            return decimals;
        }
    }
    return 6;
}

bool ApplyTextOption(DeviceOption option, std::string_view value, DeviceConfig& config,
                     std::string& error) {
    switch (option) {
        case DeviceOption::Name:
            return SetName(value, config, error);
        case DeviceOption::Pec:
            return SetPec(value, config, error);
        case DeviceOption::ByteOrder:
            return SetByteOrder(value, config, error);
        case DeviceOption::Pointer:
            if (value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
                return SetPointerBytes(value[0] - '0', config, error);
            }
            break;
        case DeviceOption::VoutMode:
            if (const auto mode = ParseHex(value)) return SetVoutMode(*mode, config, error);
            error = Joined({"vout_mode takes a byte in hex (e.g. 14), not ", Quoted(value)});
            return false;
        case DeviceOption::Shunt:
            if (const auto ohms = ParseDecimal(value)) return SetShunt(*ohms, config, error);
            error =
                Joined({"shunt takes ohms as a decimal number (e.g. 0.1), not ", Quoted(value)});
            return false;
        case DeviceOption::Direct:
        case DeviceOption::Registers:
            error = Joined({NameOf(option), " is given in a device map file (--devices)"});
            return false;
    }
    error = Joined({"pointer takes 0, 1 or 2 (bytes), not ", Quoted(value)});
    return false;
}

std::optional<DirectClass> DirectClassNamed(std::string_view name, std::string& error) {
    for (std::size_t i = 0; i < kDirectClassCount; ++i) {
        if (kDirectClassNames[i] == name) return static_cast<DirectClass>(i);
    }
    error = Joined({"direct has no class ", Quoted(name), " (its classes:"});
    const char* separator = " ";
    for (const std::string_view known : kDirectClassNames) {
        error.append(separator).append(known);
        separator = ", ";
    }
    error += ")";
    return std::nullopt;
}

}  // namespace

bool SetAddressRange(std::int64_t first, std::int64_t last, DeviceConfig& config,
                     std::string& error) {
    for (const std::int64_t address : {first, last}) {
        if (address < 0 || address > 0x7F) {
            error = Joined({"address ", Hex2(address), " is not a 7-bit address (0x00-0x7F)"});
            return false;
        }
    }
    if (last < first) {
        error = Joined({"the address range ", Hex2(first), "-", Hex2(last), " runs backwards"});
        return false;
    }
    config.firstAddress = static_cast<std::uint8_t>(first);
    config.lastAddress = static_cast<std::uint8_t>(last);
    return true;
}

bool ParseAddressRange(std::string_view text, DeviceConfig& config, std::string& error) {
    const std::size_t dash = text.find('-');
    const auto first = ParseHex(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : ParseHex(text.substr(dash + 1));
    if (!first || !last) {
        error =
            Joined({Quoted(text), " is not an address in hex (e.g. 50) or a range (e.g. 50-57)"});
        return false;
    }
    return SetAddressRange(*first, *last, config, error);
}

bool SetType(std::string_view name, DeviceConfig& config, std::string& error) {
    config.type = FindDeviceType(name);
    if (config.type == nullptr) {
        error =
            Joined({"there is no device type ", Quoted(name), " (veskar-cli devices lists them)"});
        return false;
    }
    return true;
}

bool FitAddressesToType(DeviceConfig& config, std::string& error) {
    const int span = config.type->addressSpan;
    if (span == 1) return true;
    // One address names the chip by its first; a range must hold whole chips.
    const bool single = config.firstAddress == config.lastAddress;
    const int count = single ? span : config.lastAddress - config.firstAddress + 1;
    if (config.firstAddress % span != 0 || count % span != 0 ||
        config.firstAddress + count - 1 > 0x7F) {
        const std::string count = std::to_string(span);
        error = Joined({"a ", config.type->name, " takes ", count, " addresses from a multiple of ",
                        count, " (e.g. 0x50 for 0x50-", Hex2(0x50 + span - 1), "), not ",
                        Hex2(config.firstAddress)});
        if (!single) error.append("-").append(Hex2(config.lastAddress));
        return false;
    }
    config.lastAddress = static_cast<std::uint8_t>(config.firstAddress + count - 1);
    return true;
}

std::optional<DeviceOption> OptionNamed(std::string_view key, const DeviceConfig& config,
                                        std::string& error) {
    for (std::uint8_t i = 0; i <= static_cast<std::uint8_t>(DeviceOption::Registers); ++i) {
        const auto option = static_cast<DeviceOption>(i);
        if (NameOf(option) == key && config.type->Takes(option)) return option;
    }
    error = Joined({config.type->name, " has no option ", Quoted(key), " (its options:"});
    const char* separator = " ";
    for (std::uint8_t i = 0; i <= static_cast<std::uint8_t>(DeviceOption::Registers); ++i) {
        const auto option = static_cast<DeviceOption>(i);
        if (!config.type->Takes(option)) continue;
        error.append(separator).append(NameOf(option));
        separator = ", ";
    }
    error += ")";
    return std::nullopt;
}

bool CheckUserText(std::string_view what, std::string_view text, std::size_t maxBytes,
                   std::string& error) {
    if (text.empty() || text.size() > maxBytes) {
        error = Joined({what, " must have 1 to ", std::to_string(maxBytes), " bytes"});
        return false;
    }
    if (!IsValidUtf8(text)) {
        error = Joined({what, " is not valid UTF-8"});
        return false;
    }
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            error = Joined({what, " holds a control character"});
            return false;
        }
    }
    return true;
}

bool SetName(std::string_view name, DeviceConfig& config, std::string& error) {
    if (!CheckUserText("a device name", name, kMaxNameBytes, error)) return false;
    config.name = name;
    return true;
}

bool SetPec(std::string_view mode, DeviceConfig& config, std::string& error) {
    if (mode == "auto") {
        config.pec = PecMode::Auto;
    } else if (mode == "on") {
        config.pec = PecMode::On;
    } else if (mode == "off") {
        config.pec = PecMode::Off;
    } else {
        error = Joined({"pec takes on, off or auto, not ", Quoted(mode)});
        return false;
    }
    return true;
}

bool SetPointerBytes(std::int64_t bytes, DeviceConfig& config, std::string& error) {
    if (bytes < 0 || bytes > 2) {
        error = Joined({"pointer takes 0, 1 or 2 (bytes), not ", std::to_string(bytes)});
        return false;
    }
    config.pointerBytes = static_cast<std::uint8_t>(bytes);
    return true;
}

bool SetVoutMode(std::int64_t mode, DeviceConfig& config, std::string& error) {
    if (mode < 0 || mode > 0xFF) {
        error = Joined({"vout_mode takes one byte (00-FF), not ", std::to_string(mode)});
        return false;
    }
    config.voutMode = static_cast<std::uint8_t>(mode);
    return true;
}

bool SetShunt(double ohms, DeviceConfig& config, std::string& error) {
    if (!(ohms > 0 && ohms <= 1000)) {
        error = "shunt takes a resistance in ohms above 0 and up to 1000";
        return false;
    }
    config.shuntOhms = ohms;
    return true;
}

bool SetByteOrder(std::string_view order, DeviceConfig& config, std::string& error) {
    if (order != "big" && order != "little") {
        error = Joined({"byte_order takes big or little, not ", Quoted(order)});
        return false;
    }
    config.bigEndian = order == "big";
    return true;
}

bool SetDirect(std::string_view className, std::int64_t m, std::int64_t b, std::int64_t R,
               DeviceConfig& config, std::string& error) {
    const auto directClass = DirectClassNamed(className, error);
    if (!directClass) return false;
    // The coefficients are 16-bit and R 8-bit in the COEFFICIENTS command; R beyond +-15 makes
    // no sensor value.
    if (m == 0 || m < -32768 || m > 32767 || b < -32768 || b > 32767 || R < -15 || R > 15) {
        error = Joined({"direct ", className,
                        " needs m from -32768 to 32767 and not 0, b from -32768 to 32767 and R "
                        "from -15 to 15"});
        return false;
    }
    config.direct[static_cast<std::size_t>(*directClass)] = DirectCoefficients{
        static_cast<std::int32_t>(m), static_cast<std::int32_t>(b), static_cast<std::int32_t>(R)};
    return true;
}

bool SetRegisterWidth(std::int64_t bits, RegisterLayout& layout, std::string& error) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error =
            Joined({"width takes 8, 16, 24 or 32 (bits) or \"block\", not ", std::to_string(bits)});
        return false;
    }
    layout.widthBits = static_cast<std::uint8_t>(bits);
    return true;
}

bool SetRegisterFormat(std::string_view name, RegisterLayout& layout, std::string& error) {
    constexpr std::pair<std::string_view, RegisterFormat> kFormats[] = {
        {"number", RegisterFormat::Number}, {"linear11", RegisterFormat::Linear11},
        {"bcd", RegisterFormat::Bcd},       {"text", RegisterFormat::Text},
        {"hex", RegisterFormat::Hex},
    };
    for (const auto& [known, format] : kFormats) {
        if (known == name) {
            layout.format = format;
            return true;
        }
    }
    error = Joined({"format takes number, linear11, bcd, text or hex, not ", Quoted(name)});
    return false;
}

bool SetRegisterUnit(std::string_view unit, RegisterLayout& layout, std::string& error) {
    if (!CheckUserText("a unit", unit, kMaxUnitBytes, error)) return false;
    layout.unit = unit == "degC" ? "°C" : unit;
    return true;
}

bool SetRegisterScaling(double scale, double offset, RegisterLayout& layout, std::string& error) {
    if (!(std::fabs(scale) <= kMaxScale) || scale == 0 || !(std::fabs(offset) <= kMaxOffset)) {
        error = "scale must be a number other than 0 up to 1e6 in size, and offset up to 1e9";
        return false;
    }
    layout.scale = scale;
    layout.offset = offset;
    layout.decimals = std::max(DecimalsOf(scale), DecimalsOf(offset));
    return true;
}

bool ParseFieldBits(std::string_view bits, const RegisterLayout& layout, RegisterField& field,
                    std::string& error) {
    const std::size_t colon = bits.find(':');
    int high = -1;
    int low = -1;
    const auto parse = [](std::string_view digits, int& to) {
        const auto [end, status] =
            std::from_chars(digits.data(), digits.data() + digits.size(), to);
        return !digits.empty() && status == std::errc() && end == digits.data() + digits.size();
    };
    const bool parsed = colon == std::string_view::npos ? parse(bits, high) && parse(bits, low)
                                                        : parse(bits.substr(0, colon), high) &&
                                                              parse(bits.substr(colon + 1), low);
    const int width = layout.widthBits == 0 ? 32 : layout.widthBits;
    if (!parsed || low < 0 || high < low || high >= width) {
        error =
            Joined({"bits takes a bit (e.g. \"3\") or a range, most significant first (e.g. "
                    "\"7:4\"), within the register's ",
                    std::to_string(width), " bits, not ", Quoted(bits)});
        return false;
    }
    field.lsb = static_cast<std::uint8_t>(low);
    field.width = static_cast<std::uint8_t>(high - low + 1);
    return true;
}

bool CheckRegisterFitsDevice(const RegisterLayout& layout, const DeviceConfig& config,
                             std::string& error) {
    const std::uint32_t pointerLimit = config.pointerBytes == 2 ? 0xFFFF : 0xFF;
    if (config.pointerBytes > 0 && layout.pointer > pointerLimit) {
        error = Joined({"pointer ", std::to_string(layout.pointer), " does not fit in ",
                        config.pointerBytes == 1 ? "1 byte" : "2 bytes"});
        return false;
    }
    if (layout.widthBits == 0 && !layout.fields.empty()) {
        error = "a block register has no bit fields";
        return false;
    }
    if (layout.format == RegisterFormat::Linear11 && layout.widthBits != 16) {
        error = "linear11 needs a 16-bit register";
        return false;
    }
    return true;
}

std::optional<DeviceConfig> ParseDeviceEntry(std::string_view entry, std::string& error) {
    const std::string prefix = Joined({"--device ", Escaped(entry), ": "});
    DeviceConfig config;
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
        error = prefix + "write ADDR=TYPE[,KEY=VALUE...], e.g. 40=pmbus,vout_mode=14";
        return std::nullopt;
    }
    std::string_view rest = entry.substr(equals + 1);
    const std::size_t comma = rest.find(',');
    if (!ParseAddressRange(entry.substr(0, equals), config, error) ||
        !SetType(rest.substr(0, comma), config, error) || !FitAddressesToType(config, error)) {
        error.insert(0, prefix);
        return std::nullopt;
    }
    if (config.type->kind == DeviceKind::Registers) {
        error = prefix + "registers devices are described in a device map file (--devices)";
        return std::nullopt;
    }
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    while (comma != std::string_view::npos) {
        const std::size_t next = rest.find(',');
        const std::string_view item = rest.substr(0, next);
        const std::size_t itemEquals = item.find('=');
        if (itemEquals == std::string_view::npos) {
            error = prefix + "options are KEY=VALUE, not " + Quoted(item);
            return std::nullopt;
        }
        const auto option = OptionNamed(item.substr(0, itemEquals), config, error);
        if (!option || !ApplyTextOption(*option, item.substr(itemEquals + 1), config, error)) {
            error.insert(0, prefix);
            return std::nullopt;
        }
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    return config;
}

}  // namespace veskar::decode
