// The 24Cxx serial EEPROMs. A write sets the word address (1 byte, with offset bits 8-10 in the
// I2C address up to the 24C16; 2 bytes, high first, from the 24C32 on) and may carry data, which
// wraps inside its page; a read continues from the address the chip holds, so the decoder keeps
// that address: where the last access left it, or unknown until one is seen.

#include <optional>

#include "decode/families.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

class Eeprom : public DeviceDecoder {
  public:
    explicit Eeprom(const DeviceConfig& config) : DeviceDecoder(config), type_(*config.type) {}

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override {
        out.op = Op::Write;
        const auto& data = frame.data;
        if (data.size() < type_.addressBytes) {
            address_.reset();
            out.text += "write of a 1-byte address to a chip that takes 2";
            out.error = "incomplete word address";
            SetRaw(out, data);
            return;
        }
        const std::uint32_t offset = OffsetOf(frame);
        const auto payload = data.subspan(type_.addressBytes);
        out.command = offset;
        if (payload.empty()) {
            out.op = Op::None;
            out.text += "set address ";
            AppendOffset(out.text, offset);
            address_ = offset;
            writing_ = false;
            return;
        }
        const auto count = static_cast<std::uint32_t>(payload.size());
        out.length = count;
        SetRaw(out, payload);
        out.text += "write ";
        AppendCount(out.text, count);
        out.text += " at ";
        AppendOffset(out.text, offset);
        const std::uint32_t page = type_.pageBytes;
        const std::uint32_t pageStart = offset - offset % page;
        if (offset % page + count > page) {
            out.text += ", wraps to ";
            AppendOffset(out.text, pageStart);
            out.text += " inside its ";
            AppendInteger(out.text, page);
            out.text += "-byte page";
            if (count > page) out.text += " (only the last bytes stay)";
        }
        address_ = pageStart + (offset % page + count) % page;
        writing_ = true;
    }

    void DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) override {
        out.op = Op::Read;
        const auto count = static_cast<std::uint32_t>(frame.data.size());
        out.length = count;
        SetRaw(out, frame.data);
        writing_ = false;
        out.text += "read ";
        AppendCount(out.text, count);
        if (!address_) {
            out.text += " (current address unknown)";
            return;
        }
        const bool random = opening != nullptr && opening->data.size() == type_.addressBytes;
        if (random) out.with = opening->seq;
        out.command = *address_;
        out.text += " at ";
        AppendOffset(out.text, *address_);
        if (!random) out.text += " (current address)";
        // Reads run on over the whole memory, and roll over at its end.
        address_ = (*address_ + count) % type_.memoryBytes;
    }

    void DecodeAddressOnly(const FrameView&, DecodedFrame& out) override {
        AppendAddressOnlyText(out.text, writing_);
    }

    void ForgetPosition() override {
        address_.reset();
        writing_ = false;
    }

  private:
    std::uint32_t OffsetOf(const FrameView& frame) const {
        if (type_.addressBytes == 2) {
            return (std::uint32_t{frame.data[0]} << 8 | frame.data[1]) % type_.memoryBytes;
        }
        const std::uint32_t block = frame.Address() % type_.addressSpan;
        return (block << 8 | frame.data[0]) % type_.memoryBytes;
    }

    void AppendOffset(std::string& out, std::uint32_t offset) const {
        AppendHexNumber(out, offset, type_.memoryBytes > 256 ? 4 : 2);
    }

    static void AppendCount(std::string& out, std::uint32_t count) {
        AppendInteger(out, count);
        out += count == 1 ? " byte" : " bytes";
    }

    const DeviceType& type_;
    std::optional<std::uint32_t> address_;
    bool writing_ = false;  // a write went in: address-only frames may be acknowledge polling
};

}  // namespace

std::unique_ptr<DeviceDecoder> MakeEeprom(const DeviceConfig& config) {
    return std::make_unique<Eeprom>(config);
}

}  // namespace veskar::decode
