#include "cli/session/decode_stats.h"

#include <algorithm>
#include <cstdio>

#include "cli/output/decoded_text.h"
#include "decode/text_format.h"

namespace veskar::cli {
namespace {

// What the Last column shows: the value in its unit, else the bytes.
std::string LastValueOf(const decode::DecodedFrame& decoded) {
    std::string last;
    if (decoded.valueKind != decode::ValueKind::None) {
        last = decoded.value;
        if (!decoded.unit.empty()) {
            last += ' ';
            last += decoded.unit;
        }
    } else if (!decoded.raw.empty()) {
        last = decoded.raw;
    }
    return last;
}

std::string CommandText(const std::optional<std::uint32_t>& command) {
    if (!command) return "-";
    std::string text;
    decode::AppendHexNumber(text, *command, *command > 0xFF ? 4 : 2);
    return text;
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string RightAligned(std::int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    AppendJsonEscaped(quoted, text);
    return quoted + '"';
}

}  // namespace

void DecodeStats::Add(const CapturedFrame& frame, const decode::DecodedFrame& decoded) {
    if (lastKey_ && decoded.with && *decoded.with == lastSeq_) {
        const auto opening = rows_.find(*lastKey_);
        if (opening != rows_.end() && --opening->second.count == 0 &&
            opening->second.pecErrors == 0) {
            rows_.erase(opening);
        }
    }
    const std::string label =
        decoded.name.empty() ? std::string(decode::NameOf(decoded.op)) : std::string(decoded.name);
    Key key{frame.frame.bytes[0] >> 1, std::string(decoded.device), std::string(decoded.type),
            decoded.command, label};
    Figures& figures = rows_[key];
    ++figures.count;
    if (decoded.pec == decode::PecStatus::Bad) ++figures.pecErrors;
    if (std::string last = LastValueOf(decoded); !last.empty()) figures.last = std::move(last);
    lastKey_ = std::move(key);
    lastSeq_ = frame.seq;
}

std::string DecodeStats::Report(StatsFormat format) const {
    std::string text;
    if (format == StatsFormat::Table) {
        text =
            "addr  device          type          command                        count  pec "
            "errors  last\n";
    } else if (format == StatsFormat::Csv) {
        text = "Addr,Device,Type,Command,Name,Count,PEC errors,Last\r\n";
    }
    for (const auto& [key, figures] : rows_) {
        const auto& [address, device, type, command, label] = key;
        char addressText[8];
        std::snprintf(addressText, sizeof addressText, "0x%02X", address);
        const std::string commandText = CommandText(command);
        std::string commandAndName = commandText;
        commandAndName += ' ';
        commandAndName += label;
        switch (format) {
            case StatsFormat::Table:
                text += Padded(addressText, 6);
                text += Padded(device, 16);
                text += Padded(type, 14);
                text += Padded(commandAndName, 29);
                text += RightAligned(figures.count, 7);
                text += RightAligned(figures.pecErrors, 12);
                text += "  ";
                text += figures.last;
                text += '\n';
                break;
            case StatsFormat::Csv:
                for (const std::string& field :
                     {std::string(addressText), CsvField(device), CsvField(type), commandText,
                      CsvField(label), std::to_string(figures.count),
                      std::to_string(figures.pecErrors)}) {
                    text += field;
                    text += ',';
                }
                text += CsvField(figures.last);
                text += "\r\n";
                break;
            case StatsFormat::Jsonl:
                text += "{\"decoded\":true,\"addr\":";
                text += std::to_string(address);
                text += ",\"device\":";
                text += JsonString(device);
                text += ",\"type\":";
                text += JsonString(type);
                if (command) {
                    text += ",\"command\":";
                    text += std::to_string(*command);
                }
                text += ",\"name\":";
                text += JsonString(label);
                text += ",\"count\":";
                text += std::to_string(figures.count);
                text += ",\"pec_errors\":";
                text += std::to_string(figures.pecErrors);
                text += ",\"last\":";
                text += JsonString(figures.last);
                text += "}\n";
                break;
        }
    }
    return text;
}

}  // namespace veskar::cli
