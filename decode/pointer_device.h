#pragma once

// Devices behind a register pointer (sensors, clocks, the plain I2C device, the user's register
// maps): a write sets the pointer and may carry the register's new value; a read returns the
// register the pointer selects. The pointer a write sets is remembered, so that a read that
// comes later on its own still knows its register.

#include <cstdint>
#include <optional>
#include <span>

#include "decode/device_decoder.h"

namespace veskar::decode {

class PointerDevice : public DeviceDecoder {
  public:
    PointerDevice(const DeviceConfig& config, std::uint8_t pointerBytes, bool pointerBigEndian)
        : DeviceDecoder(config), pointerBytes_(pointerBytes), pointerBigEndian_(pointerBigEndian) {}

    void DecodeWrite(const FrameView& frame, DecodedFrame& out) override;
    void DecodeRead(const FrameView& frame, const FrameView* opening, DecodedFrame& out) override;
    void ForgetPosition() override { pointer_.reset(); }

  protected:
    // A register's value read or written: appends "Name = value" to out.text (with "write "
    // before it for a write) and sets the value fields.
    virtual void AppendRegister(std::uint32_t pointer, std::span<const std::uint8_t> bytes,
                                bool isWrite, DecodedFrame& out) = 0;
    // The pointer alone, written before a read: the register's name.
    virtual void AppendPointer(std::uint32_t pointer, DecodedFrame& out);
    // A read before any pointer was seen.
    virtual void AppendReadWithoutPointer(std::span<const std::uint8_t> bytes, DecodedFrame& out);
    // Where the pointer stands after `count` bytes from `pointer` (devices that step it on).
    virtual std::uint32_t PointerAfter(std::uint32_t pointer, std::size_t count) const {
        (void)count;
        return pointer;
    }

    void SetPointer(std::uint32_t pointer) { pointer_ = pointer; }

    std::uint8_t pointerBytes_;

  private:
    bool pointerBigEndian_;
    std::optional<std::uint32_t> pointer_;
};

}  // namespace veskar::decode
