// EDID over DDC: the display's 128-byte blocks at 0x50, read from an offset like a small
// EEPROM; blocks 2 and up through the segment pointer at 0x30 (E-DDC), which selects two blocks
// for the next read and goes back to 0 after it. The bytes read are gathered per segment, so a
// block read in pieces is checked once its last piece arrives: the header (block 0), the
// checksum (all 128 bytes sum to 0), the maker and the product.

#include <array>
#include <bitset>
#include <optional>

#include "decode/families.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::uint8_t kSegmentAddress = 0x30;
constexpr std::size_t kBlockBytes = 128;
constexpr std::uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

const char* ExtensionName(std::uint8_t tag) {
    switch (tag) {
        case 0x02:
            return "CTA-861 extension";
        case 0x10:
            return "video timing extension";
        case 0x40:
            return "display information extension";
        case 0x50:
            return "localized strings extension";
        case 0x70:
            return "DisplayID extension";
        case 0xF0:
            return "block map";
        case 0xFF:
            return "manufacturer extension";
        default:
            return "extension";
    }
}

class Edid : public DeviceDecoder {
  public:
    using DeviceDecoder::DeviceDecoder;

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override {
        out.op = Op::Write;
        if (frame.Address() == kSegmentAddress) {
            segment_ = frame.data[0];
            out.command = segment_;
            out.text += "segment ";
            AppendInteger(out.text, segment_);
            out.text += " (blocks ";
            AppendInteger(out.text, std::int64_t{segment_} * 2);
            out.text += " and ";
            AppendInteger(out.text, std::int64_t{segment_} * 2 + 1);
            out.text += ") for the next read";
            SetRaw(out, frame.data.first(1));
            return;
        }
        offset_ = frame.data[0];
        out.command = frame.data[0];
        if (frame.data.size() == 1) {
            out.op = Op::None;
            out.text += "set offset ";
            AppendHexNumber(out.text, frame.data[0], 2);
            return;
        }
        const auto payload = frame.data.subspan(1);
        SetRaw(out, payload);
        out.length = static_cast<std::uint32_t>(payload.size());
        out.text += "write ";
        AppendInteger(out.text, static_cast<std::int64_t>(payload.size()));
        out.text += " bytes at ";
        AppendHexNumber(out.text, frame.data[0], 2);
        offset_ = static_cast<std::uint8_t>(frame.data[0] + payload.size());
    }

    void DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) override {
        out.op = Op::Read;
        const auto count = frame.data.size();
        out.length = static_cast<std::uint32_t>(count);
        SetRaw(out, frame.data);
        const std::uint8_t segment = segment_;
        segment_ = 0;  // the segment pointer holds for one read only
        out.text += "read ";
        AppendInteger(out.text, static_cast<std::int64_t>(count));
        out.text += " bytes";
        if (frame.Address() == kSegmentAddress || !offset_) {
            out.text += frame.Address() == kSegmentAddress ? " from the segment pointer"
                                                           : " (offset unknown)";
            return;
        }
        if (opening != nullptr && opening->data.size() == 1) out.with = opening->seq;
        const std::uint8_t offset = *offset_;
        out.command = offset;
        out.text += " at ";
        AppendHexNumber(out.text, offset, 2);
        if (segment != 0) {
            out.text += " of segment ";
            AppendInteger(out.text, segment);
        }
        Gather(segment, offset, frame.data);
        offset_ = static_cast<std::uint8_t>(offset + count);
        // Each half of the segment this read touched, if it is now whole.
        for (std::size_t half = 0; half < 2; ++half) {
            if (Touches(offset, count, half) && IsWhole(half)) AppendBlock(segment, half, out);
        }
    }

    void ForgetPosition() override {
        offset_.reset();
        segment_ = 0;
        known_.reset();
    }

  private:
    void Gather(std::uint8_t segment, std::uint8_t offset, std::span<const std::uint8_t> bytes) {
        if (segment != gatheredSegment_) {
            known_.reset();
            gatheredSegment_ = segment;
        }
        std::size_t at = offset;
        for (std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), 256))) {
            bytes_[at % 256] = byte;
            known_.set(at % 256);
            ++at;
        }
    }

    static bool Touches(std::uint8_t offset, std::size_t count, std::size_t half) {
        for (std::size_t i = 0; i < std::min<std::size_t>(count, 256); ++i) {
            if ((offset + i) % 256 / kBlockBytes == half) return true;
        }
        return false;
    }

    bool IsWhole(std::size_t half) const {
        for (std::size_t i = 0; i < kBlockBytes; ++i) {
            if (!known_.test(half * kBlockBytes + i)) return false;
        }
        return true;
    }

    void AppendBlock(std::uint8_t segment, std::size_t half, DecodedFrame& out) const {
        const std::uint8_t* block = bytes_.data() + half * kBlockBytes;
        const std::size_t number = std::size_t{segment} * 2 + half;
        out.text += "; block ";
        AppendInteger(out.text, static_cast<std::int64_t>(number));
        out.text += ": ";
        if (number == 0) {
            AppendBaseBlock(block, out);
        } else {
            out.text += ExtensionName(block[0]);
        }
        std::uint8_t sum = 0;
        for (std::size_t i = 0; i < kBlockBytes; ++i)
            sum = static_cast<std::uint8_t>(sum + block[i]);
        if (sum == 0) {
            out.text += ", checksum ok";
            return;
        }
        out.text += ", checksum bad";
        AddError(out, "block ");
        AppendInteger(out.error, static_cast<std::int64_t>(number));
        out.error += " sums to ";
        AppendHexNumber(out.error, sum, 2);
        out.error += ", not 0";
    }

    static void AddError(DecodedFrame& out, std::string_view what) {
        if (!out.error.empty()) out.error += "; ";
        out.error += what;
    }

    static void AppendBaseBlock(const std::uint8_t* block, DecodedFrame& out) {
        if (!std::equal(std::begin(kHeader), std::end(kHeader), block)) {
            out.text += "no EDID header";
            AddError(out, "block 0 does not start with the EDID header 00 FF FF FF FF FF FF 00");
            return;
        }
        // Three letters of five bits each ('A' = 1), big-endian.
        const unsigned maker = block[8] << 8 | block[9];
        for (int shift = 10; shift >= 0; shift -= 5) {
            const unsigned letter = (maker >> shift) & 0x1F;
            out.text.push_back(letter >= 1 && letter <= 26 ? static_cast<char>('A' + letter - 1)
                                                           : '?');
        }
        out.value.assign(out.text.end() - 3, out.text.end());
        out.text += " product ";
        AppendHexNumber(out.text, static_cast<std::uint32_t>(block[10] | block[11] << 8), 4);
        out.value += " ";
        AppendHex(out.value, static_cast<std::uint32_t>(block[10] | block[11] << 8), 4);
        out.valueKind = ValueKind::Text;
        const std::uint32_t serial = static_cast<std::uint32_t>(block[12]) | block[13] << 8 |
                                     block[14] << 16 | static_cast<std::uint32_t>(block[15]) << 24;
        if (serial != 0) {
            out.text += ", serial ";
            AppendInteger(out.text, serial);
        }
        if (block[17] != 0) {
            out.text += block[16] == 0xFF ? ", model year " : ", made ";
            AppendInteger(out.text, 1990 + block[17]);
            if (block[16] >= 1 && block[16] <= 54) {
                out.text += " week ";
                AppendInteger(out.text, block[16]);
            }
        }
        out.text += ", EDID ";
        AppendInteger(out.text, block[18]);
        out.text += ".";
        AppendInteger(out.text, block[19]);
        out.text += ", ";
        AppendInteger(out.text, block[126]);
        out.text += block[126] == 1 ? " extension" : " extensions";
    }

    std::uint8_t segment_ = 0;  // for the next read
    std::optional<std::uint8_t> offset_;
    std::array<std::uint8_t, 256> bytes_{};
    std::bitset<256> known_;
    std::uint8_t gatheredSegment_ = 0;
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakeEdid(const DeviceConfig& config) {
    return std::make_unique<Edid>(config);
}

}  // namespace veskar::decode
