// The device map file, read with toml++ (header-only, this file is its only user). toml++ is
// built without exceptions: a parse failure comes back as a value that carries the position,
// so a bad map is an ordinary result here as everywhere else in the decoder, and the parser
// never throws into the program.

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
// toml++ 3.3 asserts things of its input that it then handles as errors (a table header such as
// "[[ }" reaches parse_key's assertion, and its "expected bare key" error after it). Without
// its assertions such input gets that error. (Where NDEBUG is defined the same assertion is an
// assumption for the optimiser instead: a no-op with GCC, which builds the program.)
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include <algorithm>
#include <charconv>

#include "decode/device_map.h"
#include "decode/device_options.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

// Bounds on what one map may ask for, far above any real board.
constexpr std::size_t kMaxDevices = 256;
constexpr std::size_t kMaxRegisters = 1024;
constexpr std::size_t kMaxFields = 32;
constexpr std::size_t kMaxFieldValues = 256;
constexpr std::size_t kMaxTextBytes = 64;

// toml++ 3.3 reaches __builtin_unreachable() (undefined behaviour) when it asks whether some
// characters beyond ASCII are whitespace, which it does between tokens, in bare values and
// after backslashes in strings (marzer/tomlplusplus#190, fixed after 3.3): U+00A1-U+0499 (°, µ,
// ±, ß, é, Greek, Cyrillic), U+2C5E-U+3057 but U+3000 (CJK punctuation, hiragana) and
// U+FB26-U+FEFE: the ranges its is_non_ascii_horizontal_whitespace() leaves to a switch
// without their case. So toml++ never sees them: each is moved one to one into the private use
// area U+E000-U+EBFF before parsing, where toml++ answers "not whitespace" safely, and moved
// back in every string read from the result. A map that holds private-use characters itself
// is refused. Columns stay as they are: one character for one.
struct ShieldedRange {
    char32_t first;
    char32_t last;
    char32_t shield;
};
constexpr ShieldedRange kShieldedRanges[] = {
    {0x00A1, 0x0499, 0xE000},
    {0x2C5E, 0x3057, 0xE400},
    {0xFB26, 0xFEFE, 0xE800},
};
constexpr char32_t kPrivateUseFirst = 0xE000;
constexpr char32_t kPrivateUseLast = 0xF8FF;

// The character of the 2- or 3-byte UTF-8 sequence at `at` (the only lengths shielded), or 0.
char32_t CharacterAt(std::string_view text, std::size_t at, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const std::size_t left = text.size() - at;
    if (left >= 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80) {
        length = 2;
        return static_cast<char32_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
    }
    if (left >= 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 &&
        (byte(2) & 0xC0) == 0x80) {
        length = 3;
        return static_cast<char32_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 |
                                     (byte(2) & 0x3F));
    }
    length = 1;
    return 0;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
    } else {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// The text with the shielded characters moved; npos, or where a private-use character is.
std::size_t Shield(std::string_view text, std::string& shielded) {
    shielded.reserve(text.size());
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        const char32_t c = CharacterAt(text, at, length);
        if (c >= kPrivateUseFirst && c <= kPrivateUseLast) return at;
        const auto range =
            std::find_if(std::begin(kShieldedRanges), std::end(kShieldedRanges),
                         [c](const ShieldedRange& r) { return c >= r.first && c <= r.last; });
        if (range != std::end(kShieldedRanges) && c != 0x3000) {
            AppendUtf8(shielded, range->shield + (c - range->first));
        } else {
            shielded.append(text.substr(at, length));
        }
    }
    return std::string_view::npos;
}

std::string Unshield(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        const char32_t c = CharacterAt(text, at, length);
        const auto range = std::find_if(
            std::begin(kShieldedRanges), std::end(kShieldedRanges), [c](const ShieldedRange& r) {
                return c >= r.shield && c <= r.shield + (r.last - r.first);
            });
        if (range != std::end(kShieldedRanges)) {
            AppendUtf8(plain, range->first + (c - range->shield));
        } else {
            plain.append(text.substr(at, length));
        }
    }
    return plain;
}

// Reads one map, stopping at the first fault with its position.
class MapReader {
  public:
    explicit MapReader(std::string_view fileName) : fileName_(fileName) {}

    std::optional<DeviceMap> Read(std::string_view text) {
        std::string shielded;
        if (const std::size_t at = Shield(text, shielded); at != std::string_view::npos) {
            FailAtOffset(text, at, "a private-use character (U+E000-U+F8FF) has no place in a map");
            return std::nullopt;
        }
        toml::parse_result parsed = toml::parse(shielded, fileName_);
        if (!parsed) {
            const toml::parse_error& failure = parsed.error();
            Fail(failure.source(), Sentence(failure.description()));
            return std::nullopt;
        }
        const toml::table& root = parsed.table();
        for (const auto& [key, node] : root) {
            if (key.str() != "device") {
                Fail(key.source(), Joined({"unknown key ", Quoted(KeyOf(key)),
                                           "; a map holds [[device]] entries"}));
                return std::nullopt;
            }
        }
        const toml::node* devices = root.get("device");
        if (devices == nullptr || !devices->is_array_of_tables()) {
            Fail(devices != nullptr ? devices->source() : root.source(),
                 "a map holds one [[device]] entry (with two brackets) for each device");
            return std::nullopt;
        }
        DeviceMap map;
        for (const toml::node& entry : *devices->as_array()) {
            if (map.devices.size() == kMaxDevices) {
                Fail(entry.source(), "more than 256 devices");
                return std::nullopt;
            }
            DeviceConfig config;
            if (!ReadDevice(*entry.as_table(), config) || !CheckOverlap(map, config, entry)) {
                return std::nullopt;
            }
            map.devices.push_back(std::move(config));
            positions_.push_back(entry.source().begin);
        }
        return map;
    }

    std::string error;

  private:
    // toml++'s description, which quotes what it saw as it was.
    static std::string Sentence(std::string_view description) {
        std::string text = Printable(Unshield(description));
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }

    bool Fail(const toml::source_region& where, std::string_view what) {
        error = Joined({fileName_, " line ", std::to_string(where.begin.line), ", column ",
                        std::to_string(where.begin.column), ": ", what});
        return false;
    }

    bool FailAt(const toml::node& node, std::string_view what) { return Fail(node.source(), what); }

    // At a byte of the text: lines counted from 1, columns in characters from 1, as toml++ does.
    bool FailAtOffset(std::string_view text, std::size_t offset, std::string_view what) {
        toml::source_region where;
        where.begin = {1, 1};
        for (std::size_t at = 0; at < offset; ++at) {
            if (text[at] == '\n') {
                ++where.begin.line;
                where.begin.column = 1;
            } else if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
                ++where.begin.column;
            }
        }
        return Fail(where, what);
    }

    // A string value, or a fault naming the key.
    std::optional<std::string> StringOf(const toml::node& node, std::string_view key) {
        if (const auto* text = node.as_string()) return Unshield(text->get());
        FailAt(node, Joined({key, " takes a string in quotes"}));
        return std::nullopt;
    }

    static std::string KeyOf(const toml::key& key) { return Unshield(key.str()); }

    std::optional<std::int64_t> IntegerOf(const toml::node& node, std::string_view key) {
        if (const auto* integer = node.as_integer()) return integer->get();
        FailAt(node, Joined({key, " takes a whole number"}));
        return std::nullopt;
    }

    std::optional<double> NumberOf(const toml::node& node, std::string_view key) {
        if (const auto* integer = node.as_integer()) return static_cast<double>(integer->get());
        if (const auto* number = node.as_floating_point()) return number->get();
        FailAt(node, Joined({key, " takes a number"}));
        return std::nullopt;
    }

    bool ReadDevice(const toml::table& table, DeviceConfig& config) {
        const toml::node* type = table.get("type");
        const toml::node* address = table.get("address");
        if (type == nullptr || address == nullptr) {
            return Fail(table.source(), "a [[device]] needs an address and a type");
        }
        std::string reason;
        const auto typeName = StringOf(*type, "type");
        if (!typeName) return false;
        if (!SetType(*typeName, config, reason)) return FailAt(*type, reason);
        if (!ReadAddress(*address, config)) return false;
        if (!FitAddressesToType(config, reason)) return FailAt(*address, reason);

        for (const auto& [key, node] : table) {
            const std::string name = KeyOf(key);
            if (name == "type" || name == "address") continue;
            const auto option = OptionNamed(name, config, reason);
            if (!option) return Fail(key.source(), reason);
            if (*option != DeviceOption::Registers && !ReadOption(*option, node, config)) {
                return false;
            }
        }
        if (config.type->kind == DeviceKind::Registers) {
            const toml::node* registers = table.get("register");
            if (registers == nullptr) {
                return Fail(table.source(), "a registers device needs [[device.register]] entries");
            }
            return ReadRegisters(*registers, config);
        }
        return true;
    }

    bool ReadAddress(const toml::node& node, DeviceConfig& config) {
        std::string reason;
        if (const auto* integer = node.as_integer()) {
            if (!SetAddressRange(integer->get(), integer->get(), config, reason)) {
                return FailAt(node, reason);
            }
            return true;
        }
        if (const auto* text = node.as_string()) {
            if (!ParseAddressRange(Unshield(text->get()), config, reason)) {
                return FailAt(node, reason);
            }
            return true;
        }
        return FailAt(node, "address takes a number (0x50) or a range in quotes (\"50-57\")");
    }

    bool ReadOption(DeviceOption option, const toml::node& node, DeviceConfig& config) {
        std::string reason;
        bool ok = true;
        switch (option) {
            case DeviceOption::Name:
            case DeviceOption::Pec:
            case DeviceOption::ByteOrder: {
                const auto text = StringOf(node, NameOf(option));
                if (!text) return false;
                ok = option == DeviceOption::Name  ? SetName(*text, config, reason)
                     : option == DeviceOption::Pec ? SetPec(*text, config, reason)
                                                   : SetByteOrder(*text, config, reason);
                break;
            }
            case DeviceOption::Pointer: {
                const auto bytes = IntegerOf(node, "pointer");
                if (!bytes) return false;
                ok = SetPointerBytes(*bytes, config, reason);
                break;
            }
            case DeviceOption::VoutMode:
                return ReadVoutMode(node, config);
            case DeviceOption::Shunt: {
                const auto ohms = NumberOf(node, "shunt");
                if (!ohms) return false;
                ok = SetShunt(*ohms, config, reason);
                break;
            }
            case DeviceOption::Direct:
                return ReadDirect(node, config);
            case DeviceOption::Registers:
                break;
        }
        return ok || FailAt(node, reason);
    }

    bool ReadVoutMode(const toml::node& node, DeviceConfig& config) {
        std::string reason;
        std::int64_t mode = -1;
        if (const auto* integer = node.as_integer()) {
            mode = integer->get();
        } else if (const auto* text = node.as_string()) {
            std::string_view digits = text->get();
            if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
            const auto [end, status] =
                std::from_chars(digits.data(), digits.data() + digits.size(), mode, 16);
            if (digits.empty() || status != std::errc() || end != digits.data() + digits.size()) {
                mode = -1;
            }
        }
        if (mode < 0 && !node.is_integer()) {
            return FailAt(node, "vout_mode takes a byte: 0x14, or \"14\" in hex");
        }
        return SetVoutMode(mode, config, reason) || FailAt(node, reason);
    }

    bool ReadDirect(const toml::node& node, DeviceConfig& config) {
        const auto* classes = node.as_table();
        if (classes == nullptr) {
            return FailAt(node,
                          "direct takes a table: direct = { iout = { m = 1, b = 0, R = 0 } }");
        }
        for (const auto& [key, value] : *classes) {
            const auto* coefficients = value.as_table();
            if (coefficients == nullptr) {
                return FailAt(value, "each direct class takes { m = ..., b = ..., R = ... }");
            }
            std::int64_t numbers[3] = {1, 0, 0};
            const char* names[3] = {"m", "b", "R"};
            for (const auto& [coefficient, number] : *coefficients) {
                const auto at = std::find(std::begin(names), std::end(names), coefficient.str());
                if (at == std::end(names)) {
                    return Fail(coefficient.source(), "direct coefficients are m, b and R");
                }
                const auto integer = IntegerOf(number, *at);
                if (!integer) return false;
                numbers[at - std::begin(names)] = *integer;
            }
            std::string reason;
            if (!SetDirect(KeyOf(key), numbers[0], numbers[1], numbers[2], config, reason)) {
                return Fail(key.source(), reason);
            }
        }
        return true;
    }

    bool ReadRegisters(const toml::node& node, DeviceConfig& config) {
        if (!node.is_array_of_tables()) {
            return FailAt(node, "registers are [[device.register]] entries");
        }
        for (const toml::node& entry : *node.as_array()) {
            if (config.registers.size() == kMaxRegisters) {
                return FailAt(entry, "more than 1024 registers");
            }
            RegisterLayout layout;
            if (!ReadRegister(*entry.as_table(), config, layout)) return false;
            for (const RegisterLayout& earlier : config.registers) {
                if (earlier.pointer == layout.pointer) {
                    return FailAt(entry, Joined({"two registers at pointer ",
                                                 std::to_string(layout.pointer)}));
                }
            }
            config.registers.push_back(std::move(layout));
        }
        if (config.pointerBytes == 0 && config.registers.size() > 1) {
            return FailAt(node, "a device without a pointer (pointer = 0) has one register");
        }
        return true;
    }

    bool ReadRegister(const toml::table& table, const DeviceConfig& config,
                      RegisterLayout& layout) {
        std::string reason;
        const toml::node* name = table.get("name");
        if (name == nullptr || (config.pointerBytes > 0 && table.get("pointer") == nullptr)) {
            return Fail(table.source(), "a register needs a name and a pointer");
        }
        double scale = 1.0;
        double offset = 0.0;
        const toml::node* fields = nullptr;
        for (const auto& [key, node] : table) {
            const std::string field = KeyOf(key);
            if (field == "name") {
                const auto text = StringOf(node, "name");
                if (!text) return false;
                if (!CheckUserText("a register name", *text, kMaxTextBytes, reason)) {
                    return FailAt(node, reason);
                }
                layout.name = *text;
            } else if (field == "pointer") {
                const auto pointer = IntegerOf(node, "pointer");
                if (!pointer) return false;
                if (*pointer < 0 || *pointer > 0xFFFF)
                    return FailAt(node, "pointer takes 0 to 0xFFFF");
                layout.pointer = static_cast<std::uint32_t>(*pointer);
            } else if (field == "width") {
                if (const auto* text = node.as_string();
                    text != nullptr && text->get() == "block") {
                    layout.widthBits = 0;
                } else if (const auto bits = IntegerOf(node, "width"); !bits) {
                    return false;
                } else if (!SetRegisterWidth(*bits, layout, reason)) {
                    return FailAt(node, reason);
                }
            } else if (field == "signed") {
                const auto* flag = node.as_boolean();
                if (flag == nullptr) return FailAt(node, "signed takes true or false");
                layout.isSigned = flag->get();
            } else if (field == "shift") {
                const auto shift = IntegerOf(node, "shift");
                if (!shift) return false;
                if (*shift < 0 || *shift > 31) return FailAt(node, "shift takes 0 to 31");
                layout.shift = static_cast<std::uint8_t>(*shift);
            } else if (field == "scale" || field == "offset") {
                const auto number = NumberOf(node, field);
                if (!number) return false;
                (field == "scale" ? scale : offset) = *number;
            } else if (field == "unit") {
                const auto text = StringOf(node, "unit");
                if (!text) return false;
                if (!SetRegisterUnit(*text, layout, reason)) return FailAt(node, reason);
            } else if (field == "format") {
                const auto text = StringOf(node, "format");
                if (!text) return false;
                if (!SetRegisterFormat(*text, layout, reason)) return FailAt(node, reason);
            } else if (field == "fields") {
                fields = &node;
            } else {
                return Fail(key.source(),
                            Joined({"a register has no key ", Quoted(field),
                                    " (its keys: pointer, name, width, signed, shift, scale, "
                                    "offset, unit, format, fields)"}));
            }
        }
        if (!SetRegisterScaling(scale, offset, layout, reason)) return Fail(table.source(), reason);
        if (fields != nullptr && !ReadFields(*fields, layout)) return false;
        if (!CheckRegisterFitsDevice(layout, config, reason)) return Fail(table.source(), reason);
        return true;
    }

    bool ReadFields(const toml::node& node, RegisterLayout& layout) {
        const auto* list = node.as_array();
        if (list == nullptr)
            return FailAt(node, "fields takes a list: [{ name = ..., bits = ... }]");
        if (list->size() > kMaxFields) return FailAt(node, "more than 32 fields");
        for (const toml::node& item : *list) {
            const auto* table = item.as_table();
            if (table == nullptr) return FailAt(item, "a field is { name = ..., bits = ... }");
            RegisterField field;
            if (!ReadField(*table, layout, field)) return false;
            layout.fields.push_back(std::move(field));
        }
        return true;
    }

    bool ReadField(const toml::table& table, const RegisterLayout& layout, RegisterField& field) {
        std::string reason;
        const toml::node* name = table.get("name");
        const toml::node* bits = table.get("bits");
        if (name == nullptr || bits == nullptr) {
            return Fail(table.source(), "a field needs a name and its bits");
        }
        for (const auto& [key, node] : table) {
            if (key.str() != "name" && key.str() != "bits" && key.str() != "values") {
                return Fail(key.source(), "a field has name, bits and values");
            }
        }
        const auto text = StringOf(*name, "name");
        if (!text) return false;
        if (!CheckUserText("a field name", *text, kMaxTextBytes, reason)) {
            return FailAt(*name, reason);
        }
        field.name = *text;
        std::string bitsText;
        if (const auto* integer = bits->as_integer()) {
            bitsText = std::to_string(integer->get());
        } else if (const auto written = StringOf(*bits, "bits")) {
            bitsText = *written;
        } else {
            return false;
        }
        if (!ParseFieldBits(bitsText, layout, field, reason)) return FailAt(*bits, reason);
        if (const toml::node* values = table.get("values")) return ReadFieldValues(*values, field);
        return true;
    }

    bool ReadFieldValues(const toml::node& node, RegisterField& field) {
        const auto* table = node.as_table();
        if (table == nullptr)
            return FailAt(node, "values takes a table: { 0 = \"off\", 1 = \"on\" }");
        if (table->size() > kMaxFieldValues) return FailAt(node, "more than 256 values");
        std::string reason;
        for (const auto& [key, value] : *table) {
            std::string_view digits = key.str();
            int base = 10;
            if (digits.starts_with("0x") || digits.starts_with("0X")) {
                digits.remove_prefix(2);
                base = 16;
            }
            std::uint32_t number = 0;
            const auto [end, status] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
            if (digits.empty() || status != std::errc() || end != digits.data() + digits.size() ||
                (field.width < 32 && number >> field.width != 0)) {
                return Fail(key.source(),
                            Joined({Quoted(KeyOf(key)), " is not a value of the field's bits"}));
            }
            const auto text = StringOf(value, "a value's name");
            if (!text) return false;
            if (!CheckUserText("a value's name", *text, kMaxTextBytes, reason)) {
                return FailAt(value, reason);
            }
            field.values.emplace_back(number, *text);
        }
        return true;
    }

    // Two entries of one map file may not share an address.
    bool CheckOverlap(const DeviceMap& map, const DeviceConfig& config, const toml::node& entry) {
        for (std::size_t i = 0; i < map.devices.size(); ++i) {
            const DeviceConfig& earlier = map.devices[i];
            if (config.firstAddress <= earlier.lastAddress &&
                earlier.firstAddress <= config.lastAddress) {
                std::string what = "address ";
                AppendHexNumber(what, std::max(config.firstAddress, earlier.firstAddress), 2);
                what.append(" is already taken by the device at line ")
                    .append(std::to_string(positions_[i].line));
                const toml::node* address = entry.as_table()->get("address");
                return FailAt(address != nullptr ? *address : entry, what);
            }
        }
        return true;
    }

    std::string fileName_;
    std::vector<toml::source_position> positions_;
};

}  // namespace

std::optional<DeviceMap> ParseDeviceMap(std::string_view text, std::string_view fileName,
                                        std::string& error) {
    MapReader reader(fileName);
    auto map = reader.Read(text);
    if (!map) error = reader.error;
    return map;
}

}  // namespace veskar::decode
