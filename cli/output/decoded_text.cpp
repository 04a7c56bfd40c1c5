#include "cli/output/decoded_text.h"

#include <array>
#include <string_view>

#include "decode/text_format.h"

namespace veskar::cli {
namespace {

constexpr std::string_view kErrorSeparator = "; ERROR: ";

}  // namespace

// The decoder's texts are valid UTF-8, which JSON takes as it is; the runs between characters
// that need escaping are appended whole.
void AppendJsonEscaped(std::string& out, std::string_view text) {
    static const char kDigits[] = "0123456789abcdef";
    static constexpr auto kEscaped = [] {
        std::array<bool, 256> escaped{};
        for (int byte = 0; byte < 0x20; ++byte) escaped[byte] = true;
        escaped['"'] = escaped['\\'] = true;
        return escaped;
    }();
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!kEscaped[byte]) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else {
            out += "\\u00";
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0x0F];
        }
    }
    out.append(text.data() + run, text.size() - run);
}

namespace {

void AppendJsonString(std::string& out, std::string_view key, std::string_view value) {
    out += ",\"";
    out += key;
    out += "\":\"";
    AppendJsonEscaped(out, value);
    out += '"';
}

// A value from the decoder's own tables (type, op, unit, pec), which never needs escaping.
void AppendJsonName(std::string& out, std::string_view key, std::string_view value) {
    out += ",\"";
    out += key;
    out += "\":\"";
    out += value;
    out += '"';
}

void AppendJsonNumber(std::string& out, std::string_view key, std::int64_t value) {
    out += ",\"";
    out += key;
    out += "\":";
    decode::AppendInteger(out, value);
}

}  // namespace

void AppendDecodedText(std::string& out, const decode::DecodedFrame& decoded) {
    out += decoded.text;
    if (decoded.error.empty()) return;
    out += kErrorSeparator;
    out += decoded.error;
}

std::string DecodedText(const decode::DecodedFrame& decoded) {
    std::string text;
    AppendDecodedText(text, decoded);
    return text;
}

void AppendDecodedField(std::string& out, const decode::DecodedFrame& decoded) {
    const std::size_t start = out.size();
    AppendDecodedText(out, decoded);
    for (std::size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\t' || out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
}

void AppendDecodedJson(std::string& out, const decode::DecodedFrame& decoded) {
    out += "{\"device\":\"";
    AppendJsonEscaped(out, decoded.device);
    out += '"';
    AppendJsonName(out, "type", decoded.type);
    if (decoded.op != decode::Op::None) AppendJsonName(out, "op", decode::NameOf(decoded.op));
    if (decoded.with) AppendJsonNumber(out, "with", *decoded.with);
    if (decoded.command) AppendJsonNumber(out, "command", *decoded.command);
    if (!decoded.name.empty()) AppendJsonString(out, "name", decoded.name);
    if (decoded.length) AppendJsonNumber(out, "length", *decoded.length);
    if (!decoded.raw.empty()) AppendJsonName(out, "raw", decoded.raw);  // hex digits
    if (decoded.valueKind == decode::ValueKind::Number) {
        out += ",\"value\":";
        out += decoded.value;
    } else if (decoded.valueKind == decode::ValueKind::Text) {
        AppendJsonString(out, "value", decoded.value);
    }
    if (!decoded.unit.empty()) AppendJsonString(out, "unit", decoded.unit);  // a map's own
    if (!decoded.flags.empty()) {
        out += ",\"flags\":[";
        for (std::size_t i = 0; i < decoded.flags.size(); ++i) {
            if (i > 0) out += ',';
            out += '"';
            AppendJsonEscaped(out, decoded.flags[i]);
            out += '"';
        }
        out += ']';
    }
    if (decoded.pec != decode::PecStatus::None)
        AppendJsonName(out, "pec", decode::NameOf(decoded.pec));
    AppendJsonString(out, "text", decoded.text);
    if (!decoded.error.empty()) AppendJsonString(out, "error", decoded.error);
    out += '}';
}

}  // namespace veskar::cli
