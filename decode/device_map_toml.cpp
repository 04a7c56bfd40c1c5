// The device map file, read with toml++ (header-only, this file is its only user). toml++ is
// built without exceptions: a parse failure comes back as a value that carries the position,
// so a bad map is an ordinary result here as everywhere else in the decoder, and the parser
// never throws into the program.

#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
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

// Reads one map, stopping at the first fault with its position.
class MapReader {
  public:
    explicit MapReader(std::string_view fileName) : fileName_(fileName) {}

    std::optional<DeviceMap> Read(std::string_view text) {
        toml::parse_result parsed = toml::parse(text, fileName_);
        if (!parsed) {
            const toml::parse_error& failure = parsed.error();
            Fail(failure.source(), Sentence(failure.description()));
            return std::nullopt;
        }
        const toml::table& root = parsed.table();
        for (const auto& [key, node] : root) {
            if (key.str() != "device") {
                Fail(key.source(),
                     Joined({"unknown key \"", key.str(), "\"; a map holds [[device]] entries"}));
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
    static std::string Sentence(std::string_view description) {
        std::string text(description);
        if (!text.empty() && text.back() == '.') text.pop_back();
        return text;
    }

    bool Fail(const toml::source_region& where, std::string_view what) {
        error = Joined({fileName_, " line ", std::to_string(where.begin.line), ", column ",
                        std::to_string(where.begin.column), ": ", what});
        return false;
    }

    bool FailAt(const toml::node& node, std::string_view what) { return Fail(node.source(), what); }

    // A string value, or a fault naming the key.
    const std::string* StringOf(const toml::node& node, std::string_view key) {
        if (const auto* text = node.as_string()) return &text->get();
        FailAt(node, Joined({key, " takes a string in quotes"}));
        return nullptr;
    }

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
        const std::string* typeName = StringOf(*type, "type");
        if (typeName == nullptr) return false;
        if (!SetType(*typeName, config, reason)) return FailAt(*type, reason);
        if (!ReadAddress(*address, config)) return false;
        if (!FitAddressesToType(config, reason)) return FailAt(*address, reason);

        for (const auto& [key, node] : table) {
            const std::string_view name = key.str();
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
            if (!ParseAddressRange(text->get(), config, reason)) return FailAt(node, reason);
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
                const std::string* text = StringOf(node, NameOf(option));
                if (text == nullptr) return false;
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
            if (!SetDirect(key.str(), numbers[0], numbers[1], numbers[2], config, reason)) {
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
            RegisterSpec spec;
            if (!ReadRegister(*entry.as_table(), config, spec)) return false;
            for (const RegisterSpec& earlier : config.registers) {
                if (earlier.pointer == spec.pointer) {
                    return FailAt(
                        entry, Joined({"two registers at pointer ", std::to_string(spec.pointer)}));
                }
            }
            config.registers.push_back(std::move(spec));
        }
        if (config.pointerBytes == 0 && config.registers.size() > 1) {
            return FailAt(node, "a device without a pointer (pointer = 0) has one register");
        }
        return true;
    }

    bool ReadRegister(const toml::table& table, const DeviceConfig& config, RegisterSpec& spec) {
        std::string reason;
        const toml::node* name = table.get("name");
        if (name == nullptr || (config.pointerBytes > 0 && table.get("pointer") == nullptr)) {
            return Fail(table.source(), "a register needs a name and a pointer");
        }
        double scale = 1.0;
        double offset = 0.0;
        const toml::node* fields = nullptr;
        for (const auto& [key, node] : table) {
            const std::string_view field = key.str();
            if (field == "name") {
                const std::string* text = StringOf(node, "name");
                if (text == nullptr) return false;
                if (!CheckUserText("a register name", *text, kMaxTextBytes, reason)) {
                    return FailAt(node, reason);
                }
                spec.name = *text;
            } else if (field == "pointer") {
                const auto pointer = IntegerOf(node, "pointer");
                if (!pointer) return false;
                if (*pointer < 0 || *pointer > 0xFFFF)
                    return FailAt(node, "pointer takes 0 to 0xFFFF");
                spec.pointer = static_cast<std::uint32_t>(*pointer);
            } else if (field == "width") {
                if (const auto* text = node.as_string();
                    text != nullptr && text->get() == "block") {
                    spec.widthBits = 0;
                } else if (const auto bits = IntegerOf(node, "width"); !bits) {
                    return false;
                } else if (!SetRegisterWidth(*bits, spec, reason)) {
                    return FailAt(node, reason);
                }
            } else if (field == "signed") {
                const auto* flag = node.as_boolean();
                if (flag == nullptr) return FailAt(node, "signed takes true or false");
                spec.isSigned = flag->get();
            } else if (field == "shift") {
                const auto shift = IntegerOf(node, "shift");
                if (!shift) return false;
                if (*shift < 0 || *shift > 31) return FailAt(node, "shift takes 0 to 31");
                spec.shift = static_cast<std::uint8_t>(*shift);
            } else if (field == "scale" || field == "offset") {
                const auto number = NumberOf(node, field);
                if (!number) return false;
                (field == "scale" ? scale : offset) = *number;
            } else if (field == "unit") {
                const std::string* text = StringOf(node, "unit");
                if (text == nullptr) return false;
                if (!SetRegisterUnit(*text, spec, reason)) return FailAt(node, reason);
            } else if (field == "format") {
                const std::string* text = StringOf(node, "format");
                if (text == nullptr) return false;
                if (!SetRegisterFormat(*text, spec, reason)) return FailAt(node, reason);
            } else if (field == "fields") {
                fields = &node;
            } else {
                return Fail(key.source(),
                            Joined({"a register has no key \"", field,
                                    "\" (its keys: pointer, name, width, signed, shift, scale, "
                                    "offset, unit, format, fields)"}));
            }
        }
        if (!SetRegisterScaling(scale, offset, spec, reason)) return Fail(table.source(), reason);
        if (fields != nullptr && !ReadFields(*fields, spec)) return false;
        if (!CheckRegisterFitsDevice(spec, config, reason)) return Fail(table.source(), reason);
        return true;
    }

    bool ReadFields(const toml::node& node, RegisterSpec& spec) {
        const auto* list = node.as_array();
        if (list == nullptr)
            return FailAt(node, "fields takes a list: [{ name = ..., bits = ... }]");
        if (list->size() > kMaxFields) return FailAt(node, "more than 32 fields");
        for (const toml::node& item : *list) {
            const auto* table = item.as_table();
            if (table == nullptr) return FailAt(item, "a field is { name = ..., bits = ... }");
            RegisterField field;
            if (!ReadField(*table, spec, field)) return false;
            spec.fields.push_back(std::move(field));
        }
        return true;
    }

    bool ReadField(const toml::table& table, const RegisterSpec& spec, RegisterField& field) {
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
        const std::string* text = StringOf(*name, "name");
        if (text == nullptr) return false;
        if (!CheckUserText("a field name", *text, kMaxTextBytes, reason)) {
            return FailAt(*name, reason);
        }
        field.name = *text;
        std::string bitsText;
        if (const auto* integer = bits->as_integer()) {
            bitsText = std::to_string(integer->get());
        } else if (const std::string* written = StringOf(*bits, "bits")) {
            bitsText = *written;
        } else {
            return false;
        }
        if (!ParseFieldBits(bitsText, spec, field, reason)) return FailAt(*bits, reason);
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
                            Joined({"\"", key.str(), "\" is not a value of the field's bits"}));
            }
            const std::string* text = StringOf(value, "a value's name");
            if (text == nullptr) return false;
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
