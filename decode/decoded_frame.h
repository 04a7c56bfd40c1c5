#pragma once

// What a frame means: the one result the frame decoder gives for a frame. Plain data that every
// output renders in its own way (jsonl keys, a text column, a packet comment) without knowing
// any protocol. Each field is "absent" where it does not apply (an empty string or view, an
// empty optional, None); the names follow the jsonl keys.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::decode {

// The transaction a frame completes. The SMBus names for the SMBus family (smbus, pmbus, the
// Smart Battery types and the host, alert and ARP addresses); Read and Write for registers and
// memories; AddressOnly for a frame without data, whatever it may have been.
enum class Op : std::uint8_t {
    None,
    SendByte,
    ReceiveByte,
    WriteByte,
    WriteWord,
    ReadByte,
    ReadWord,
    ProcessCall,
    BlockWrite,
    BlockRead,
    BlockProcessCall,
    Write32,
    Read32,
    Write64,
    Read64,
    HostNotify,
    AlertResponse,
    Read,
    Write,
    AddressOnly,
};
// "send_byte", "read_word", "address_only", ...; empty for None.
std::string_view NameOf(Op op);

enum class PecStatus : std::uint8_t { None, Ok, Bad };
// "ok", "bad"; empty for None.
std::string_view NameOf(PecStatus pec);

enum class ValueKind : std::uint8_t { None, Number, Text };

struct DecodedFrame {
    // The map's name for the device, else its type. Always set.
    std::string_view device;
    // The device type that decoded the frame ("pmbus", "24c32", "i2c", ...). Always set.
    std::string_view type;
    Op op = Op::None;
    // The Seq of the write frame that opened this transaction, on the read frame that ends it.
    std::optional<std::int64_t> with;
    // The command code, register pointer or memory offset the transaction addresses.
    std::optional<std::uint32_t> command;
    // The command's or register's name ("READ_VOUT", "Temperature", a map's register name).
    std::string_view name;
    // Memories: the number of bytes read or written.
    std::optional<std::uint32_t> length;
    // The value bytes as on the wire, upper-case hex without spaces, without count byte or PEC.
    std::string raw;
    // Number: a JSON number (digits, '-', '.', no exponent below 1e12) in `unit`, up to six
    // decimals. Text: a UTF-8 string (block text, "YYYY-MM-DD" dates, "HH:MM:SS" times,
    // "YYYY-MM-DD HH:MM:SS" both).
    ValueKind valueKind = ValueKind::None;
    std::string value;
    // The unit of a number value: V, mV, A, mA, W, mW, °C, %, mAh, mWh, min, Hz, kHz, rpm, or
    // whatever a device map gives its register; empty for none.
    std::string_view unit;
    // The names of the bits that are set, for flag and status registers.
    std::vector<std::string_view> flags;
    // Whether the transaction carried a Packet Error Code, and whether it matched.
    PecStatus pec = PecStatus::None;
    // The whole result as a person reads it ("READ_VOUT = 1.200 V (0x1333), PEC ok"). Always
    // set. Valid UTF-8; does not repeat `error`.
    std::string text;
    // What is wrong: a PEC with the value expected, a block count that does not match, too few
    // bytes. Empty when nothing is.
    std::string error;

    // Back to "nothing decoded", keeping the strings' storage for the next frame.
    void Clear();
};

}  // namespace veskar::decode
