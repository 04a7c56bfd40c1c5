#pragma once

// Inside the frame decoder: one DeviceDecoder per device on the bus, which turns that device's
// frames into results and keeps what the device's state is known to be (a register pointer, an
// EEPROM's address, VOUT_MODE per page). The frame decoder pairs the frames and picks the
// device; the families (smbus.cpp, pmbus.cpp, ...) implement the types.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "decode/decoded_frame.h"
#include "decode/device_map.h"

namespace veskar::decode {

// A frame as the device types see it.
struct FrameView {
    std::int64_t seq = 0;
    std::uint8_t addressByte = 0;        // the 7-bit address << 1 | the read bit
    std::span<const std::uint8_t> data;  // the bytes after the address byte

    std::uint8_t Address() const { return addressByte >> 1; }
    bool IsRead() const { return (addressByte & 1) != 0; }
};

class DeviceDecoder {
  public:
    explicit DeviceDecoder(const DeviceConfig& config) : config_(config) {}
    virtual ~DeviceDecoder() = default;
    DeviceDecoder(const DeviceDecoder&) = delete;
    DeviceDecoder& operator=(const DeviceDecoder&) = delete;

    // A write frame with data, complete in itself or the opening of a read that may follow.
    virtual void DecodeWrite(const FrameView& frame, DecodedFrame& out) = 0;
    // A read frame with data. `opening` is the write frame just before it, to the same address
    // and within the pairing window, or null; where the read completes what it opened, the
    // result names it in `with`.
    virtual void DecodeRead(const FrameView& frame, const FrameView* opening,
                            DecodedFrame& out) = 0;
    // A frame without data: what it may have been, never which.
    virtual void DecodeAddressOnly(const FrameView& frame, DecodedFrame& out);
    // Bytes were lost: what the device's position was (pointer, address) may have moved.
    virtual void ForgetPosition() {}

    const DeviceConfig& Config() const { return config_; }

  protected:
    const DeviceConfig& config_;
};

// The decoder of the type the entry names.
std::unique_ptr<DeviceDecoder> MakeDeviceDecoder(const DeviceConfig& config);

// The list of commands or registers a type describes in `veskar-cli devices TYPE`; nothing for
// types without a fixed list.
void AppendCommandList(std::string& out, const DeviceType& type);

// Pieces of results that every family forms the same way.
void AppendAddressOnlyText(std::string& out, bool afterMemoryWrite);
void SetRaw(DecodedFrame& out, std::span<const std::uint8_t> bytes);
// A number value: up to six decimals, trailing zeros dropped.
void SetNumber(DecodedFrame& out, double value, std::string_view unit);
// Bytes from the device as a text value, shown in quotes in the text.
void AppendDeviceTextValue(std::span<const std::uint8_t> bytes, DecodedFrame& out);
// ", PEC ok" or ", PEC bad" after the text, where the transaction carried one.
void AppendPecText(DecodedFrame& out);
// The data bytes of the frame in the text, at most 16 of them.
void AppendBytesText(std::string& out, std::span<const std::uint8_t> bytes);
// Names of the set bits of `value` (bit 0 first in `names`); null names are reserved bits.
void AppendFlags(DecodedFrame& out, std::uint32_t value, std::span<const char* const> names);
// ": NAME, NAME" or ": none" after a flag register's hex, from out.flags.
void AppendFlagsText(DecodedFrame& out);
// The flags from out.flags[from] on in parentheses after a register in a list, " (A, B)", with
// `more` (e.g. "square wave ", "1 Hz") after them: " (A, B; square wave 1 Hz)". Nothing at all
// where there is neither.
void AppendFlagsInParentheses(DecodedFrame& out, std::size_t from,
                              std::initializer_list<std::string_view> more = {});
void SetTooFewBytes(DecodedFrame& out, std::size_t got, std::size_t needed);

}  // namespace veskar::decode
