#include "decode/smbus.h"

#include <optional>

#include "decode/families.h"
#include "decode/pec.h"
#include "decode/text_format.h"

namespace veskar::decode {
namespace {

constexpr std::uint8_t kBatteryAddressByte = 0x0B << 1;

void CheckPec(std::uint8_t expected, std::uint8_t got, DecodedFrame& out) {
    if (got == expected) {
        out.pec = PecStatus::Ok;
        return;
    }
    out.pec = PecStatus::Bad;
    out.error = "PEC is ";
    AppendHexNumber(out.error, got, 2);
    out.error += ", expected ";
    AppendHexNumber(out.error, expected, 2);
}

// Splits `bytes` into a value of `length` bytes and, where the mode allows it, one PEC byte
// after it, checked against `crc` (the CRC of everything on the wire before `bytes`). False,
// with the reason in out.error, when the bytes fit neither; `value` then holds what there is.
bool SplitKnown(PecMode mode, std::span<const std::uint8_t> bytes, std::size_t length,
                std::uint8_t crc, Op op, DecodedFrame& out, std::span<const std::uint8_t>& value) {
    value = bytes;
    const bool withPec = bytes.size() == length + 1 && mode != PecMode::Off;
    if (!withPec && (bytes.size() != length || mode == PecMode::On)) {
        if (bytes.size() == length) {
            out.error = "no PEC byte, though pec is on";
        } else {
            AppendInteger(out.error, static_cast<std::int64_t>(bytes.size()));
            out.error += " bytes where ";
            out.error += NameOf(op);
            out.error += " has ";
            AppendInteger(out.error, static_cast<std::int64_t>(length));
            out.error += mode == PecMode::On    ? " and a PEC"
                         : mode == PecMode::Off ? ""
                                                : " (or one more with a PEC)";
        }
        return false;
    }
    value = bytes.first(length);
    if (withPec) CheckPec(Crc8(crc, value), bytes[length], out);
    return true;
}

// A block (count byte first): the bytes after the count, checked against the count.
bool SplitBlock(PecMode mode, std::span<const std::uint8_t> bytes, std::uint8_t crc, Op op,
                DecodedFrame& out, std::span<const std::uint8_t>& value) {
    const std::size_t count = bytes[0];
    std::span<const std::uint8_t> block;
    if (!SplitKnown(mode, bytes, count + 1, crc, op, out, block)) {
        if (bytes.size() != count + 1) {
            out.error = "block count ";
            AppendInteger(out.error, static_cast<std::int64_t>(count));
            out.error += " does not match the ";
            AppendInteger(out.error, static_cast<std::int64_t>(bytes.size() - 1));
            out.error += " bytes after it";
        }
        value = bytes.subspan(1);
        return false;
    }
    value = block.subspan(1);
    return true;
}

// Where the command is unknown: the last byte is the PEC if the mode says so, or (auto) if it
// matches the CRC. Returns the bytes before it.
std::span<const std::uint8_t> GuessPec(PecMode mode, std::span<const std::uint8_t> bytes,
                                       std::uint8_t crc, DecodedFrame& out) {
    if (bytes.empty() || mode == PecMode::Off) return bytes;
    const auto value = bytes.first(bytes.size() - 1);
    const std::uint8_t expected = Crc8(crc, value);
    if (mode == PecMode::On) {
        CheckPec(expected, bytes.back(), out);
        return value;
    }
    if (expected != bytes.back()) return bytes;
    out.pec = PecStatus::Ok;
    return value;
}

// The shape of a value of unknown meaning: 1, 2, 4 or 8 bytes, or a block whose count matches.
Op GuessOp(std::span<const std::uint8_t>& value, bool isWrite) {
    const std::size_t size = value.size();
    if (size == 0) return isWrite ? Op::SendByte : Op::None;
    if (size == 1) return isWrite ? Op::WriteByte : Op::ReadByte;
    if (size == 2) return isWrite ? Op::WriteWord : Op::ReadWord;
    if (value[0] == size - 1) {
        value = value.subspan(1);
        return isWrite ? Op::BlockWrite : Op::BlockRead;
    }
    if (size == 4) return isWrite ? Op::Write32 : Op::Read32;
    if (size == 8) return isWrite ? Op::Write64 : Op::Read64;
    return Op::None;
}

// What each kind of command data makes of a transaction: the op of a write and of a read, the
// value's length (blocks say theirs in their count byte).
struct DataShape {
    Op write;
    Op read;
    std::size_t length;
    bool isBlock;
};
constexpr DataShape kDataShapes[] = {
    {Op::SendByte, Op::None, 0, false},               // None
    {Op::WriteByte, Op::ReadByte, 1, false},          // Byte
    {Op::WriteWord, Op::ReadWord, 2, false},          // Word
    {Op::BlockWrite, Op::BlockRead, 0, true},         // Block
    {Op::Write32, Op::Read32, 4, false},              // Bytes32
    {Op::Write64, Op::Read64, 8, false},              // Bytes64
    {Op::WriteWord, Op::ProcessCall, 2, false},       // ProcessCall
    {Op::BlockWrite, Op::BlockProcessCall, 0, true},  // BlockProcessCall
};

const DataShape& ShapeOf(SmbusData data) {
    return kDataShapes[static_cast<std::size_t>(data)];
}

// The write half of a process call: a word, or a block whose count matches.
bool IsProcessCallOpening(std::span<const std::uint8_t> sent, SmbusData data) {
    if (data == SmbusData::ProcessCall) return sent.size() == 2;
    if (data == SmbusData::BlockProcessCall) return !sent.empty() && sent[0] == sent.size() - 1;
    return false;
}

}  // namespace

std::uint16_t WordOf(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void AppendPlainValue(std::span<const std::uint8_t> bytes, bool isBlock, DecodedFrame& out) {
    if (!isBlock && (bytes.size() == 1 || bytes.size() == 2)) {
        const std::uint16_t number = bytes.size() == 1 ? bytes[0] : WordOf(bytes);
        AppendHexNumber(out.text, number, static_cast<int>(bytes.size() * 2));
        SetNumber(out, number, {});
        return;
    }
    AppendBytesText(out.text, bytes);
    if (bytes.size() <= 16) {
        out.text += " (";
        AppendInteger(out.text, static_cast<std::int64_t>(bytes.size()));
        out.text += bytes.size() == 1 ? " byte)" : " bytes)";
    }
}

const SmbusCommand* SmbusDevice::CommandFor(std::uint8_t) const {
    return nullptr;
}

const char* SmbusDevice::CommandName(std::uint8_t, const SmbusCommand& command) const {
    return command.name;
}

void SmbusDevice::AppendName(std::uint8_t code, const SmbusCommand* command, DecodedFrame& out) {
    out.command = code;
    if (command == nullptr) {
        out.text += "command ";
        AppendHexNumber(out.text, code, 2);
        return;
    }
    out.name = CommandName(code, *command);
    out.text += out.name;
}

void SmbusDevice::AppendValue(const SmbusValue& value, DecodedFrame& out) {
    if (!value.sent.empty()) {
        out.text += "(";
        if (value.sentIsBlock) {
            AppendBytesText(out.text, value.sent);
        } else {
            AppendHexNumber(out.text, WordOf(value.sent), 4);
        }
        out.text += ")";
    }
    if (value.bytes.empty()) return;
    out.text += " = ";
    AppendPlainValue(value.bytes, value.isBlock, out);
}

void SmbusDevice::DecodeWrite(const FrameView& frame, DecodedFrame& out) {
    const std::uint8_t code = frame.data[0];
    const SmbusCommand* command = CommandFor(code);
    const auto after = frame.data.subspan(1);
    if (after.empty() && (command == nullptr || command->data != SmbusData::None)) {
        // The command of a read that may follow (or a Send Byte of a command we do not know).
        AppendName(code, command, out);
        return;
    }
    const std::uint8_t crc = Crc8(Crc8(0, frame.addressByte), code);
    SmbusValue value{code, command, {}, {}, true};
    bool shaped = true;
    if (command != nullptr && IsProcessCallOpening(after, command->data)) {
        // The write half of a process call: no PEC until the read's end.
        SetSent(command->data, after, value);
    } else if (command != nullptr) {
        shaped = Split(command->data, after, crc, value, out);
    } else {
        shaped = Guess(after, crc, value, out);
    }
    if (out.op != Op::SendByte && value.sent.empty()) out.text += "write ";
    Finish(shaped, value, out);
}

void SmbusDevice::DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) {
    if (opening == nullptr || !DecodePairedRead(frame, *opening, out)) DecodeLoneRead(frame, out);
}

bool SmbusDevice::DecodePairedRead(const FrameView& frame, const FrameView& opening,
                                   DecodedFrame& out) {
    const std::uint8_t code = opening.data[0];
    const SmbusCommand* command = CommandFor(code);
    const auto sent = opening.data.subspan(1);
    const auto data = PairedData(command, sent);
    if (!data) return false;
    out.with = opening.seq;
    const std::uint8_t crc =
        Crc8(Crc8(Crc8(0, opening.addressByte), opening.data), frame.addressByte);
    SmbusValue value{code, command, {}, {}, false};
    SetSent(*data, sent, value);
    // A command of unknown length: the read's shape tells.
    const bool shaped = command == nullptr && sent.empty()
                            ? Guess(frame.data, crc, value, out)
                            : Split(*data, frame.data, crc, value, out);
    Finish(shaped, value, out);
    return true;
}

std::optional<SmbusData> SmbusDevice::PairedData(const SmbusCommand* command,
                                                 std::span<const std::uint8_t> sent) {
    if (command != nullptr) {
        const SmbusData data = command->data;
        const bool fits = sent.empty()
                              ? ShapeOf(data).read != Op::None && data != SmbusData::ProcessCall &&
                                    data != SmbusData::BlockProcessCall
                              : IsProcessCallOpening(sent, data);
        return fits ? std::optional(data) : std::nullopt;
    }
    if (sent.empty()) return SmbusData::Byte;  // any: the read's shape decides
    for (const SmbusData call : {SmbusData::ProcessCall, SmbusData::BlockProcessCall}) {
        if (IsProcessCallOpening(sent, call)) return call;
    }
    return std::nullopt;
}

void SmbusDevice::SetSent(SmbusData data, std::span<const std::uint8_t> sent, SmbusValue& value) {
    if (data == SmbusData::ProcessCall) value.sent = sent;
    if (data == SmbusData::BlockProcessCall) {
        value.sent = sent.subspan(1);
        value.sentIsBlock = true;
    }
}

bool SmbusDevice::Split(SmbusData data, std::span<const std::uint8_t> bytes, std::uint8_t crc,
                        SmbusValue& value, DecodedFrame& out) const {
    const DataShape& shape = ShapeOf(data);
    out.op = value.isWrite ? shape.write : shape.read;
    value.isBlock = shape.isBlock;
    return shape.isBlock
               ? SplitBlock(config_.pec, bytes, crc, out.op, out, value.bytes)
               : SplitKnown(config_.pec, bytes, shape.length, crc, out.op, out, value.bytes);
}

bool SmbusDevice::Guess(std::span<const std::uint8_t> bytes, std::uint8_t crc, SmbusValue& value,
                        DecodedFrame& out) const {
    value.bytes = GuessPec(config_.pec, bytes, crc, out);
    out.op = GuessOp(value.bytes, value.isWrite);
    value.isBlock = out.op == Op::BlockWrite || out.op == Op::BlockRead;
    if (out.op != Op::None) return true;
    AppendInteger(out.error, static_cast<std::int64_t>(value.bytes.size()));
    out.error += value.isWrite ? " bytes after the command fit no SMBus write"
                               : " bytes read fit no SMBus read";
    return false;
}

void SmbusDevice::Finish(bool shaped, const SmbusValue& value, DecodedFrame& out) {
    AppendName(value.code, value.command, out);
    if (shaped) {
        AppendValue(value, out);
    } else {
        out.text += " = ";
        AppendBytesText(out.text, value.bytes);
    }
    SetRaw(out, value.sent.empty() || !value.isWrite ? value.bytes : value.sent);
    AppendPecText(out);
}

void SmbusDevice::DecodeLoneRead(const FrameView& frame, DecodedFrame& out) {
    const std::uint8_t crc = Crc8(0, frame.addressByte);
    const auto& data = frame.data;
    const bool receiveByte =
        data.size() == 1 || (data.size() == 2 && config_.pec != PecMode::Off &&
                             (config_.pec == PecMode::On || Crc8(crc, data[0]) == data[1]));
    if (!receiveByte) {
        out.text += "read ";
        AppendInteger(out.text, static_cast<std::int64_t>(data.size()));
        out.text += " bytes without a command: ";
        AppendBytesText(out.text, data);
        SetRaw(out, data);
        return;
    }
    out.op = Op::ReceiveByte;
    std::span<const std::uint8_t> value;
    SplitKnown(config_.pec, data, 1, crc, out.op, out, value);
    value = value.first(1);
    out.text += "receive byte = ";
    AppendPlainValue(value, false, out);
    SetRaw(out, value);
    AppendPecText(out);
}

// The SMBus host's own address: devices that master the bus notify the host here.
class SmbusHost : public DeviceDecoder {
  public:
    using DeviceDecoder::DeviceDecoder;

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override {
        std::span<const std::uint8_t> value;
        const std::uint8_t crc = Crc8(0, frame.addressByte);
        if (frame.data.size() < 3 || frame.data.size() > 4) {
            out.text += "write to the host: ";
            AppendBytesText(out.text, frame.data);
            SetRaw(out, frame.data);
            return;
        }
        out.op = Op::HostNotify;
        SplitKnown(config_.pec, frame.data, 3, crc, out.op, out, value);
        const std::uint8_t from = value[0];
        const std::uint16_t word = WordOf(value.subspan(1));
        SetRaw(out, value.subspan(1));
        if (from == kBatteryAddressByte) {
            out.name = "AlarmWarning";
            out.text += "AlarmWarning from the battery (0x0B) = ";
            AppendBatteryStatus(word, out);
        } else {
            out.text += "Host Notify from ";
            AppendHexNumber(out.text, from >> 1, 2);
            out.text += " = ";
            AppendHexNumber(out.text, word, 4);
            SetNumber(out, word, {});
        }
        AppendPecText(out);
    }

    void DecodeRead(const FrameView& frame, const FrameView*, DecodedFrame& out) override {
        out.text += "read from the host's address: ";
        AppendBytesText(out.text, frame.data);
        SetRaw(out, frame.data);
    }
};

// The Alert Response Address: a read answered by the device that pulled SMBALERT#.
class SmbusAlert : public DeviceDecoder {
  public:
    using DeviceDecoder::DeviceDecoder;

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override {
        out.text += "write to the Alert Response Address: ";
        AppendBytesText(out.text, frame.data);
        SetRaw(out, frame.data);
    }

    void DecodeRead(const FrameView& frame, const FrameView*, DecodedFrame& out) override {
        out.op = Op::AlertResponse;
        std::span<const std::uint8_t> value;
        SplitKnown(config_.pec, frame.data, 1, Crc8(0, frame.addressByte), out.op, out, value);
        out.text += "alert from ";
        AppendHexNumber(out.text, value[0] >> 1, 2);
        SetRaw(out, value);
        SetNumber(out, value[0] >> 1, {});
        AppendPecText(out);
    }
};

// The ARP commands (SMBus 2.0 section 5.6.3): four general ones, and two directed ones whose
// code is the target's address with the R/W bit meaning which.
class SmbusArp : public SmbusDevice {
  public:
    using SmbusDevice::SmbusDevice;

  protected:
    const SmbusCommand* CommandFor(std::uint8_t code) const override {
        if (code >= 1 && code <= 4) return &kGeneral[code - 1];
        if (code >= 0x10) return (code & 1) ? &kGetUdidDirected : &kResetDirected;
        return nullptr;
    }

    void AppendValue(const SmbusValue& value, DecodedFrame& out) override {
        if (value.code >= 0x10) {
            out.text += " (device ";
            AppendHexNumber(out.text, value.code >> 1, 2);
            out.text += ")";
        }
        if (value.bytes.size() != 17) {
            SmbusDevice::AppendValue(value, out);
            return;
        }
        out.text += " = UDID ";
        AppendHexBytes(out.text, value.bytes.first(16), false);
        out.text += ", address ";
        AppendHexNumber(out.text, value.bytes[16] >> 1, 2);
    }

  private:
    static constexpr SmbusCommand kGeneral[] = {
        {"PREPARE_TO_ARP", SmbusData::None, SmbusAccess::Write},
        {"RESET_DEVICE", SmbusData::None, SmbusAccess::Write},
        {"GET_UDID", SmbusData::Block, SmbusAccess::Read},
        {"ASSIGN_ADDRESS", SmbusData::Block, SmbusAccess::Write},
    };
    static constexpr SmbusCommand kGetUdidDirected{"GET_UDID_DIRECTED", SmbusData::Block,
                                                   SmbusAccess::Read};
    static constexpr SmbusCommand kResetDirected{"RESET_DEVICE_DIRECTED", SmbusData::None,
                                                 SmbusAccess::Write};
};

std::unique_ptr<DeviceDecoder> MakeSmbusDevice(const DeviceConfig& config) {
    return std::make_unique<SmbusDevice>(config);
}
std::unique_ptr<DeviceDecoder> MakeSmbusHost(const DeviceConfig& config) {
    return std::make_unique<SmbusHost>(config);
}
std::unique_ptr<DeviceDecoder> MakeSmbusAlert(const DeviceConfig& config) {
    return std::make_unique<SmbusAlert>(config);
}
std::unique_ptr<DeviceDecoder> MakeSmbusArp(const DeviceConfig& config) {
    return std::make_unique<SmbusArp>(config);
}

void AppendArpCommands(std::string& out) {
    out +=
        "\nCommands (always with PEC):\n"
        "  0x01  PREPARE_TO_ARP         send byte\n"
        "  0x02  RESET_DEVICE           send byte, every ARP-capable device\n"
        "  0x03  GET_UDID               block read: 16-byte UDID and the device's address\n"
        "  0x04  ASSIGN_ADDRESS         block write: a UDID and the address it gets\n"
        "  AA<<1|1  GET_UDID_DIRECTED   block read from the device at AA\n"
        "  AA<<1    RESET_DEVICE_DIRECTED  send byte to the device at AA\n";
}

}  // namespace veskar::decode
