#include "cli/output/formats.h"

#include <charconv>

#include "capture/frame_row.h"
#include "cli/output/decoded_text.h"
#include "cli/output/pcapng_format.h"
#include "logs/log_file_format.h"

namespace veskar::cli {
namespace {

template <typename Number>
std::string_view DecimalText(char (&room)[24], Number value) {
    const auto result = std::to_chars(room, room + sizeof room, value);
    return {room, static_cast<std::size_t>(result.ptr - room)};
}

void AppendDecimal(std::string& out, std::uint64_t value) {
    char room[24];
    out += DecimalText(room, value);
}

// The frame log's own row line, built from the same pieces as veskar.exe's rows.
class XlsFormat final : public FrameFormat {
  public:
    XlsFormat(TimeStyle time, bool decoding) : timeStyle_(time), decoding_(decoding) {}

    void AppendFileHeader(std::string& out, int fileNumber) override {
        // As Realtime-Save records: the header line at the top of the first file only.
        if (fileNumber != 0) return;
        out += kLogHeaderLine;
        if (decoding_) out.insert(out.size() - 1, kDecodedColumn);
    }

    // The row, with the decoded text in a fifth field before its LF.
    void AppendDecodedFrame(std::string& out, const CapturedFrame& captured,
                            const decode::DecodedFrame& decoded) override {
        AppendFrame(out, captured);
        out.pop_back();
        out += '\t';
        AppendDecodedField(out, decoded);
        out += '\n';
    }

    void AppendFrame(std::string& out, const CapturedFrame& captured) override {
        char seqRoom[24], lenRoom[24];
        time_.clear();
        timeText_.Append(time_, captured.time, timeStyle_);
        data_.clear();
        AppendFrameData(data_, captured.frame);
        AppendLogLine(out, DecimalText(seqRoom, captured.seq), time_,
                      DecimalText(lenRoom, captured.frame.length), data_);
    }

    void AppendLoss(std::string&, const LossEvent&) override {}

  private:
    static constexpr std::string_view kDecodedColumn = "\tDecoded";

    TimeStyle timeStyle_;
    bool decoding_;
    TimeFormatter timeText_;
    std::string time_;
    std::string data_;
};

// RFC 4180: CRLF line ends, a header row, fields quoted only when they hold a comma, a quote or
// a line break (ours never do, but the rule is kept).
class CsvFormat final : public FrameFormat {
  public:
    CsvFormat(TimeStyle time, bool decoding) : timeStyle_(time), decoding_(decoding) {}

    void AppendFileHeader(std::string& out, int) override {
        out += decoding_ ? "Seq,Time,Len,Data,Decoded\r\n" : "Seq,Time,Len,Data\r\n";
    }

    // The row, with the decoded text in a fifth field before its CRLF.
    void AppendDecodedFrame(std::string& out, const CapturedFrame& captured,
                            const decode::DecodedFrame& decoded) override {
        AppendFrame(out, captured);
        out.resize(out.size() - 2);
        out += ',';
        field_.clear();
        AppendDecodedText(field_, decoded);
        AppendField(out, field_);
        out += "\r\n";
    }

    void AppendFrame(std::string& out, const CapturedFrame& captured) override {
        AppendDecimal(out, static_cast<std::uint64_t>(captured.seq));
        out += ',';
        field_.clear();
        timeText_.Append(field_, captured.time, timeStyle_);
        AppendField(out, field_);
        out += ',';
        AppendDecimal(out, static_cast<std::uint64_t>(captured.frame.length));
        out += ',';
        field_.clear();
        AppendFrameData(field_, captured.frame);
        AppendField(out, field_);
        out += "\r\n";
    }

    void AppendLoss(std::string&, const LossEvent&) override {}

  private:
    // One pass over the field; find_first_of searches its set once per character.
    static bool NeedsQuotes(const std::string& field) {
        for (const char c : field) {
            if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
        }
        return false;
    }

    static void AppendField(std::string& out, const std::string& field) {
        if (!NeedsQuotes(field)) {
            out += field;
            return;
        }
        out += '"';
        for (char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }

    TimeStyle timeStyle_;
    bool decoding_;
    TimeFormatter timeText_;
    std::string field_;
};

// One JSON object per line; the frame's own texts hold only digits, letters and punctuation that
// JSON takes as it is, so nothing needs escaping (the decoded texts are escaped).
class JsonLinesFormat final : public FrameFormat {
  public:
    void AppendFileHeader(std::string&, int) override {}

    void AppendFrame(std::string& out, const CapturedFrame& captured) override {
        static const char kDigits[] = "0123456789ABCDEF";
        const Frame& frame = captured.frame;
        out += "{\"seq\":";
        AppendDecimal(out, static_cast<std::uint64_t>(captured.seq));
        out += ",\"time\":\"";
        timeText_.Append(out, captured.time, TimeStyle::Iso);
        out += "\",\"len\":";
        AppendDecimal(out, static_cast<std::uint64_t>(frame.length));
        out += ",\"addr\":";
        AppendDecimal(out, frame.bytes[0] >> 1);
        out += (frame.bytes[0] & 1) != 0 ? ",\"rw\":\"r\"" : ",\"rw\":\"w\"";
        out += ",\"data\":\"";
        for (std::int32_t i = 1; i < frame.length; ++i) {
            out += kDigits[frame.bytes[i] >> 4];
            out += kDigits[frame.bytes[i] & 0x0F];
        }
        out += captured.damaged ? "\",\"damaged\":true}\n" : "\"}\n";
    }

    // The object, with "decoded" as its last key.
    void AppendDecodedFrame(std::string& out, const CapturedFrame& captured,
                            const decode::DecodedFrame& decoded) override {
        AppendFrame(out, captured);
        out.resize(out.size() - 2);
        out += ",\"decoded\":";
        AppendDecodedJson(out, decoded);
        out += "}\n";
    }

    void AppendLoss(std::string& out, const LossEvent& loss) override {
        out += "{\"event\":\"lost\",\"time\":\"";
        timeText_.Append(out, loss.time, TimeStyle::Iso);
        out += "\",\"overrun\":";
        AppendDecimal(out, loss.lineErrors.overrun);
        out += ",\"buffer_overrun\":";
        AppendDecimal(out, loss.lineErrors.bufferOverrun);
        out += ",\"framing\":";
        AppendDecimal(out, loss.lineErrors.framing);
        out += ",\"parity\":";
        AppendDecimal(out, loss.lineErrors.parity);
        out += ",\"dropped_bytes\":";
        AppendDecimal(out, loss.droppedBytes);
        out += "}\n";
    }

  private:
    TimeFormatter timeText_;
};

// Classic pcap, microsecond timestamps, little-endian headers; each record holds the Linux I2C
// pseudo-header (bus number, then the flags big-endian) and the message: the address byte and
// the data bytes.
class PcapFormat final : public FrameFormat {
  public:
    static constexpr std::uint32_t kSnapLength = 262144;

    void AppendFileHeader(std::string& out, int) override {
        PutLittle32(out, 0xA1B2C3D4);  // microsecond timestamps
        PutLittle16(out, 2);
        PutLittle16(out, 4);
        PutLittle32(out, 0);  // times are UTC
        PutLittle32(out, 0);
        PutLittle32(out, kSnapLength);
        PutLittle32(out, kLinkTypeI2cLinux);
    }

    void AppendFrame(std::string& out, const CapturedFrame& captured) override {
        const Frame& frame = captured.frame;
        std::uint32_t flags = (frame.bytes[0] & 1) != 0 ? kPcapFlagRead : 0;
        if (captured.damaged) flags |= kPcapFlagDamaged;
        PutRecordHeader(out, captured.time, 5 + static_cast<std::uint32_t>(frame.length));
        out += '\0';  // bus 0
        PutBig32(out, flags);
        out.append(reinterpret_cast<const char*>(frame.bytes),
                   static_cast<std::size_t>(frame.length));
    }

    void AppendLoss(std::string& out, const LossEvent& loss) override {
        PutRecordHeader(out, loss.time, 5);
        out += static_cast<char>(kPcapEventBus);
        PutBig32(out, kPcapEventOverflow);
    }

    bool IsBinary() const override { return true; }

  private:
    static void PutLittle16(std::string& out, std::uint16_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    }
    static void PutLittle32(std::string& out, std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
    }
    static void PutBig32(std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
    }
    static void PutRecordHeader(std::string& out, Timestamp time, std::uint32_t length) {
        PutLittle32(out, static_cast<std::uint32_t>(time.seconds));
        PutLittle32(out, static_cast<std::uint32_t>(time.micros));
        PutLittle32(out, length);
        PutLittle32(out, length);
    }
};

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) {
    if (name == "xls") return Format::Xls;
    if (name == "csv") return Format::Csv;
    if (name == "jsonl") return Format::Jsonl;
    if (name == "pcap") return Format::Pcap;
    if (name == "pcapng") return Format::Pcapng;
    return std::nullopt;
}

std::string_view NameOf(Format format) {
    switch (format) {
        case Format::Xls:
            return "xls";
        case Format::Csv:
            return "csv";
        case Format::Jsonl:
            return "jsonl";
        case Format::Pcap:
            return "pcap";
        case Format::Pcapng:
            return "pcapng";
    }
    return "xls";
}

std::unique_ptr<FrameFormat> MakeFormat(Format format, TimeStyle time, const FormatOrigin& origin,
                                        bool decoding) {
    switch (format) {
        case Format::Xls:
            return std::make_unique<XlsFormat>(time, decoding);
        case Format::Csv:
            return std::make_unique<CsvFormat>(time, decoding);
        case Format::Jsonl:
            return std::make_unique<JsonLinesFormat>();
        case Format::Pcap:
            return std::make_unique<PcapFormat>();
        case Format::Pcapng:
            return std::make_unique<PcapngFormat>(origin);
    }
    return nullptr;
}

bool CarriesFullTime(Format format) {
    return format == Format::Jsonl || format == Format::Pcap || format == Format::Pcapng;
}

}  // namespace veskar::cli
