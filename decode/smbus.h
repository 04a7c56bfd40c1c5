#pragma once

// The SMBus family's common ground: a transaction's frames checked against the shape of a
// transaction type (Write Word, Block Read, ...), its PEC checked, and the value bytes handed to
// the type that knows what the command means (pmbus.cpp, sbs.cpp).

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "decode/device_decoder.h"

namespace veskar::decode {

// What a command's transaction carries after the command code.
enum class SmbusData : std::uint8_t {
    None,              // Send Byte
    Byte,              // Write/Read Byte
    Word,              // Write/Read Word, low byte first
    Block,             // Block Write/Read: a count byte, then that many bytes
    Bytes32,           // Write/Read 32
    Bytes64,           // Write/Read 64
    ProcessCall,       // a word written, a word read
    BlockProcessCall,  // a block written, a block read
};

enum class SmbusAccess : std::uint8_t { Read, Write, ReadWrite };

// A command of a device's table. `format` is the family's own (how the value reads).
struct SmbusCommand {
    const char* name = nullptr;  // null: no such command
    SmbusData data = SmbusData::Word;
    SmbusAccess access = SmbusAccess::ReadWrite;
    std::uint8_t format = 0;
    const char* unit = "";
};

// The value bytes of a transaction, with the command and its direction; null `command` for a
// command the table does not have (the bytes are shown as they are).
struct SmbusValue {
    std::uint8_t code = 0;
    const SmbusCommand* command = nullptr;
    std::span<const std::uint8_t> bytes;  // without count byte or PEC
    std::span<const std::uint8_t> sent;   // process calls: the value written before the read
    bool isWrite = false;
    bool sentIsBlock = false;  // a block process call's bytes, not a word
    bool isBlock = false;      // `bytes` came in a block
};

// An SMBus device: the transaction types decided from the frames' shapes and the command table,
// PEC checked by the device's mode. The families give the table and the value texts.
class SmbusDevice : public DeviceDecoder {
  public:
    using DeviceDecoder::DeviceDecoder;

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override;
    void DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) override;

  protected:
    // The table's entry for `code`, or null.
    virtual const SmbusCommand* CommandFor(std::uint8_t code) const;
    // Appends " = value" (or what the command does) to out.text and sets the value fields.
    // The default shows bytes, words and blocks in hex.
    virtual void AppendValue(const SmbusValue& value, DecodedFrame& out);
    // The name of a command of the table (its entry's, unless the family forms it).
    virtual const char* CommandName(std::uint8_t code, const SmbusCommand& command) const;

  private:
    bool DecodePairedRead(const FrameView& frame, const FrameView& opening, DecodedFrame& out);
    void DecodeLoneRead(const FrameView& frame, DecodedFrame& out);
    // What a write opening a read carries, where the two make one transaction of `command`
    // (unknown commands: what the write's shape says).
    static std::optional<SmbusData> PairedData(const SmbusCommand* command,
                                               std::span<const std::uint8_t> sent);
    // The value written by the first half of a process call.
    static void SetSent(SmbusData data, std::span<const std::uint8_t> sent, SmbusValue& value);
    // The value bytes of a known command's data, its PEC checked; false where they do not fit.
    bool Split(SmbusData data, std::span<const std::uint8_t> bytes, std::uint8_t crc,
               SmbusValue& value, DecodedFrame& out) const;
    // The same for an unknown command, its shape guessed from the length.
    bool Guess(std::span<const std::uint8_t> bytes, std::uint8_t crc, SmbusValue& value,
               DecodedFrame& out) const;
    // The name, the value (or the bytes that fit no shape), raw and PEC.
    void Finish(bool shaped, const SmbusValue& value, DecodedFrame& out);
    void AppendName(std::uint8_t code, const SmbusCommand* command, DecodedFrame& out);
};

// A value as the SMBus layer shows it when nothing more is known: "0x12", "0x1234" (a byte
// and a word are numbers too), "12 34 56 (3 bytes)" (blocks and longer values).
void AppendPlainValue(std::span<const std::uint8_t> bytes, bool isBlock, DecodedFrame& out);
std::uint16_t WordOf(std::span<const std::uint8_t> bytes);  // low byte first

}  // namespace veskar::decode
