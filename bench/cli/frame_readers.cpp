#include "bench/cli/frame_readers.h"

#include <cstring>

namespace veskar::clibench {
namespace {

constexpr std::string_view kMarker = "HDR";
constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 10;  // the most the scanner keeps of one

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Walks a text line by line; every parse step moves past what it took or reports false.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    bool AtEnd() const { return at_ == end_; }
    char Peek() const { return at_ < end_ ? *at_ : '\0'; }
    std::size_t Offset(std::string_view text) const {
        return static_cast<std::size_t>(at_ - text.data());
    }

    bool Take(char c) {
        if (at_ == end_ || *at_ != c) return false;
        ++at_;
        return true;
    }
    bool Take(std::string_view literal) {
        if (static_cast<std::size_t>(end_ - at_) < literal.size() ||
            std::memcmp(at_, literal.data(), literal.size()) != 0) {
            return false;
        }
        at_ += literal.size();
        return true;
    }
    bool TakeDecimal(std::int64_t& value) {
        const char* start = at_;
        value = 0;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') value = value * 10 + (*at_++ - '0');
        return at_ != start;
    }
    bool TakeHexByte(std::uint8_t& value) {
        if (end_ - at_ < 2) return false;
        const int high = HexDigit(at_[0]);
        const int low = HexDigit(at_[1]);
        if (high < 0 || low < 0) return false;
        value = static_cast<std::uint8_t>(high << 4 | low);
        at_ += 2;
        return true;
    }
    // Moves past the next `c`; false if there is none.
    bool SkipPast(char c) {
        const void* hit = std::memchr(at_, c, static_cast<std::size_t>(end_ - at_));
        if (hit == nullptr) return false;
        at_ = static_cast<const char*>(hit) + 1;
        return true;
    }

  private:
    const char* at_;
    const char* end_;
};

// Readers of line formats: a failure names the line by its Seq or its byte offset.
class TextReader : public FrameReader {
  protected:
    TextReader(std::string_view text, const char* what) : text_(text), cursor_(text), what_(what) {}

    bool Malformed(const char* detail) {
        return Fail(std::string(what_) + ": malformed line at byte " +
                    std::to_string(cursor_.Offset(text_)) + " (" + detail + ")");
    }
    // veskar-cli's Data text: "S<AA:r>" or "S<AA:w>", then "XX " per data byte, up to `end`.
    bool TakeDataText(ParsedFrame& frame, char end) {
        std::uint8_t address = 0;
        if (!cursor_.Take("S<") || !cursor_.TakeHexByte(address) || address > 0x7F ||
            !cursor_.Take(':')) {
            return Malformed("Data should start S<AA:");
        }
        const bool read = cursor_.Take('r');
        if (!read && !cursor_.Take('w')) return Malformed("Data: r or w");
        if (!cursor_.Take('>')) return Malformed("Data: >");
        frame.bytes.push_back(static_cast<std::uint8_t>(address << 1 | (read ? 1 : 0)));
        std::uint8_t byte = 0;
        while (!cursor_.Take(end)) {
            if (!cursor_.TakeHexByte(byte) || !cursor_.Take(' ')) return Malformed("Data byte");
            frame.bytes.push_back(byte);
        }
        return true;
    }
    bool CheckLength(const ParsedFrame& frame, std::int64_t length) {
        if (length == static_cast<std::int64_t>(frame.bytes.size())) return true;
        return Malformed("Len differs from the bytes in Data");
    }

    std::string_view text_;
    Cursor cursor_;

  private:
    const char* what_;
};

// simdevice's frame log: "<seq> <len> <hex bytes>" lines and "#" comments.
class DeviceLogReader final : public TextReader {
  public:
    explicit DeviceLogReader(std::string_view text) : TextReader(text, "device log") {}

    bool Next(ParsedFrame& frame) override {
        while (cursor_.Peek() == '#') cursor_.SkipPast('\n');
        if (cursor_.AtEnd()) return false;
        frame.bytes.clear();
        std::int64_t length = 0;
        if (!cursor_.TakeDecimal(frame.seq) || !cursor_.Take(' ') || !cursor_.TakeDecimal(length)) {
            return Malformed("seq len");
        }
        std::uint8_t byte = 0;
        while (cursor_.Take(' ')) {
            if (!cursor_.TakeHexByte(byte)) return Malformed("hex byte");
            frame.bytes.push_back(byte);
        }
        if (!cursor_.Take('\n')) return Malformed("line end");
        return CheckLength(frame, length);
    }
};

// The four fields Seq, Time, Len and Data, below the header line: xls separates them by TABs
// and ends a line in LF, csv by commas and ends it in CRLF (none of veskar-cli's csv fields
// needs quotes).
class FieldsReader final : public TextReader {
  public:
    FieldsReader(std::string_view text, const char* what, char separator, bool crlf)
        : TextReader(text, what), separator_(separator), crlf_(crlf) {}

    bool Next(ParsedFrame& frame) override {
        if (cursor_.AtEnd()) return false;
        frame.bytes.clear();
        std::int64_t length = 0;
        if (!cursor_.TakeDecimal(frame.seq) || !cursor_.Take(separator_) ||
            !cursor_.SkipPast(separator_) || !cursor_.TakeDecimal(length) ||
            !cursor_.Take(separator_)) {
            return Malformed("Seq, Time, Len");
        }
        if (!TakeDataText(frame, crlf_ ? '\r' : '\n')) return false;
        if (crlf_ && !cursor_.Take('\n')) return false;
        return CheckLength(frame, length);
    }

  private:
    char separator_;
    bool crlf_;
};

// {"seq":1,"time":"...","len":3,"addr":80,"rw":"w","data":"0010"} per line. A loss event or a
// damaged frame is a failure here: the benchmarks expect none.
class JsonLinesReader final : public TextReader {
  public:
    explicit JsonLinesReader(std::string_view text) : TextReader(text, "jsonl") {}

    bool Next(ParsedFrame& frame) override {
        if (cursor_.AtEnd()) return false;
        frame.bytes.clear();
        if (cursor_.Take("{\"event\"")) return Malformed("a loss event");
        std::int64_t length = 0, address = 0;
        if (!cursor_.Take("{\"seq\":") || !cursor_.TakeDecimal(frame.seq) ||
            !cursor_.Take(",\"time\":\"") || !cursor_.SkipPast('"') || !cursor_.Take(",\"len\":") ||
            !cursor_.TakeDecimal(length) || !cursor_.Take(",\"addr\":") ||
            !cursor_.TakeDecimal(address) || address > 0x7F || !cursor_.Take(",\"rw\":\"")) {
            return Malformed("seq, time, len, addr");
        }
        const bool read = cursor_.Take('r');
        if ((!read && !cursor_.Take('w')) || !cursor_.Take("\",\"data\":\"")) {
            return Malformed("rw, data");
        }
        frame.bytes.push_back(static_cast<std::uint8_t>(address << 1 | (read ? 1 : 0)));
        std::uint8_t byte = 0;
        while (!cursor_.Take('"')) {
            if (!cursor_.TakeHexByte(byte)) return Malformed("data byte");
            frame.bytes.push_back(byte);
        }
        if (!cursor_.Take("}\n")) return Malformed("a damaged frame, or the line end");
        return CheckLength(frame, length);
    }
};

std::uint32_t Little32(const unsigned char* at) {
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

std::uint32_t Big32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

// Classic pcap, link type 209: each record a 5-byte pseudo-header (bus, flags big-endian), then
// the address byte and the data bytes.
class PcapReader final : public FrameReader {
  public:
    static constexpr std::size_t kFileHeader = 24;
    static constexpr std::size_t kRecordHeader = 16;
    static constexpr std::size_t kPseudoHeader = 5;

    explicit PcapReader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())),
          size_(bytes.size()),
          at_(kFileHeader) {}

    static bool HeaderIsValid(std::string_view bytes) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        return bytes.size() >= kFileHeader && Little32(data) == 0xA1B2C3D4 &&
               Little32(data + 20) == 209;
    }

    bool Next(ParsedFrame& frame) override {
        if (at_ == size_) return false;
        if (size_ - at_ < kRecordHeader) return Bad("a cut record header");
        const std::uint32_t length = Little32(data_ + at_ + 8);
        if (Little32(data_ + at_ + 12) != length || length <= kPseudoHeader) {
            return Bad("record lengths");
        }
        const unsigned char* record = data_ + at_ + kRecordHeader;
        if (size_ - at_ - kRecordHeader < length) return Bad("a cut record");
        if (record[0] != 0) return Bad("an event record (a loss)");
        const std::uint32_t flags = Big32(record + 1);
        const unsigned char* message = record + kPseudoHeader;
        if (flags != (message[0] & 1u)) return Bad("flags other than the read bit");
        frame.seq = 0;
        frame.bytes.assign(message, record + length);
        at_ += kRecordHeader + length;
        return true;
    }

  private:
    bool Bad(const char* what) {
        return Fail("pcap: " + std::string(what) + " at byte " + std::to_string(at_));
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_;
};

// pcapng in little-endian byte order (veskar-cli's on this machine, and what dumpcap writes from
// it): blocks other than enhanced packet blocks (section, interface, statistics) are passed over;
// each packet holds the same pseudo-header and message as a pcap record.
class PcapngReader final : public FrameReader {
  public:
    static constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
    static constexpr std::uint32_t kEnhancedPacket = 6;
    static constexpr std::size_t kPacketHead = 28;  // block type and length .. original length

    explicit PcapngReader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    static bool HeaderIsValid(std::string_view bytes) {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        return bytes.size() >= 12 && Little32(data) == kSectionHeader &&
               Little32(data + 8) == 0x1A2B3C4D;
    }

    bool Next(ParsedFrame& frame) override {
        while (at_ < size_) {
            if (size_ - at_ < 12) return Bad("a cut block header");
            const std::uint32_t type = Little32(data_ + at_);
            const std::uint32_t length = Little32(data_ + at_ + 4);
            if (length < 12 || length % 4 != 0 || size_ - at_ < length) return Bad("block length");
            const std::size_t block = at_;
            at_ += length;
            if (type != kEnhancedPacket) continue;
            if (length < kPacketHead + 4) return Bad("a packet block too short");
            const std::uint32_t captured = Little32(data_ + block + 20);
            if (Little32(data_ + block + 24) != captured || captured <= PcapReader::kPseudoHeader ||
                captured > length - kPacketHead - 4) {
                return Bad("packet lengths");
            }
            const unsigned char* packet = data_ + block + kPacketHead;
            if (packet[0] != 0) return Bad("an event record (a loss)");
            const unsigned char* message = packet + PcapReader::kPseudoHeader;
            if (Big32(packet + 1) != (message[0] & 1u)) return Bad("flags other than the read bit");
            frame.seq = 0;
            frame.bytes.assign(message, packet + captured);
            return true;
        }
        return false;
    }

  private:
    bool Bad(const char* what) {
        return Fail("pcapng: " + std::string(what) + " at byte " + std::to_string(at_));
    }

    const unsigned char* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The byte stream as sent, cut at every "HDR" as a file is decoded: bytes before the first marker
// belong to no frame, markers back to back give no frame.
class RawStreamReader final : public FrameReader {
  public:
    explicit RawStreamReader(std::string_view bytes) : bytes_(bytes), at_(bytes.find(kMarker)) {}

    bool Next(ParsedFrame& frame) override {
        while (at_ != std::string_view::npos) {
            const std::size_t start = at_ + kMarker.size();
            at_ = bytes_.find(kMarker, start);
            const std::size_t end = at_ == std::string_view::npos ? bytes_.size() : at_;
            if (end == start) continue;
            if (end - start > kMaxFrameBytes) {
                return Fail("raw: a frame longer than the scanner keeps at byte " +
                            std::to_string(start));
            }
            const auto* first = reinterpret_cast<const std::uint8_t*>(bytes_.data() + start);
            frame.seq = 0;
            frame.bytes.assign(first, first + (end - start));
            return true;
        }
        return false;
    }

  private:
    std::string_view bytes_;
    std::size_t at_;
};

// The rows of a text format start below its header line: takes it off `text`.
bool SkipHeader(std::string_view& text, std::string_view header, std::string& error) {
    if (text.substr(0, header.size()) != header) {
        error = "the file does not start with its header line";
        return false;
    }
    text.remove_prefix(header.size());
    return true;
}

}  // namespace

std::unique_ptr<FrameReader> MakeFrameReader(std::string_view kind, std::string_view text,
                                             std::string& error) {
    if (kind == "log") return std::make_unique<DeviceLogReader>(text);
    if (kind == "raw") return std::make_unique<RawStreamReader>(text);
    if (kind == "jsonl") return std::make_unique<JsonLinesReader>(text);
    if (kind == "xls" || kind == "csv") {
        const bool csv = kind == "csv";
        if (!SkipHeader(text, csv ? "Seq,Time,Len,Data\r\n" : "Seq\tTime\tLen\tData\n", error)) {
            return nullptr;
        }
        return std::make_unique<FieldsReader>(text, csv ? "csv" : "xls", csv ? ',' : '\t', csv);
    }
    if (kind == "pcap") {
        if (!PcapReader::HeaderIsValid(text)) {
            error = "not a pcap file of link type 209";
            return nullptr;
        }
        return std::make_unique<PcapReader>(text);
    }
    if (kind == "pcapng") {
        if (!PcapngReader::HeaderIsValid(text)) {
            error = "not a little-endian pcapng file";
            return nullptr;
        }
        return std::make_unique<PcapngReader>(text);
    }
    error =
        "unknown kind \"" + std::string(kind) + "\" (log, raw, xls, csv, jsonl, pcap or pcapng)";
    return nullptr;
}

}  // namespace veskar::clibench
