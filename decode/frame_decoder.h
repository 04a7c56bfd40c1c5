#pragma once

// The frame decoder: frames in, in the order they arrived; for each, what it means. Nothing is
// held back: a transaction of two frames (a write, then a read of the same address right after
// it, within the pairing window) is reported on its read frame, which names the write by its
// Seq; the write frame gets a short result of its own when it arrives (the command's name).
//
// Every address decodes: by the map's entry for it, else by its standard role (0x0B a Smart
// Battery, 0x09 its charger, 0x08 the SMBus host, 0x0C the Alert Response Address, 0x61 the
// ARP default address), else as a plain I2C device with a 1-byte register pointer.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/captured_frame.h"
#include "decode/decoded_frame.h"
#include "decode/device_map.h"

namespace veskar::decode {

class DeviceDecoder;

struct DecoderSettings {
    // A read pairs with the write before it when it came at most this long after it.
    std::int32_t pairWindowMs = 50;
};

class FrameDecoder {
  public:
    explicit FrameDecoder(DeviceMap map, DecoderSettings settings = {});
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The meaning of `frame`, the next frame of the bus (every frame, shown or not, so that
    // pairs and device state stay right). The result and its views stay valid until the next
    // call; the frame's bytes need not outlive the call. A damaged frame (bytes lost before or
    // in it) opens no pair with the frame before, and the devices forget their positions
    // (register pointers, EEPROM addresses, the EDID segment).
    const DecodedFrame& Decode(const CapturedFrame& frame);

  private:
    struct Opening {
        std::int64_t seq = 0;
        Timestamp time;
        std::uint8_t addressByte = 0;
        std::vector<std::uint8_t> data;
        bool valid = false;
    };

    DeviceDecoder& DeviceAt(std::uint8_t address) { return *byAddress_[address]; }
    const Opening* OpeningFor(const CapturedFrame& frame) const;
    void Remember(const CapturedFrame& frame);

    DeviceMap map_;  // the configs the device decoders refer to
    DecoderSettings settings_;
    std::vector<std::unique_ptr<DeviceDecoder>> devices_;
    std::array<DeviceDecoder*, 128> byAddress_{};
    Opening previous_;
    DecodedFrame result_;
};

}  // namespace veskar::decode
