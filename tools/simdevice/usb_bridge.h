#pragma once

// A USB-serial bridge between the device's line and the computer, as the simulated device plays
// it. The bridge gathers the bytes from the line into USB packets: a full packet goes on at once,
// one that is not full only once its first byte has waited for the hold time (an FTDI bridge's
// latency timer). So a frame longer than a packet that is followed by silence reaches the reader
// in two parts, its last bytes the hold time after the rest.

#include <cstddef>

namespace veskar::simdevice {

struct BridgeSettings {
    // A full-speed FTDI bridge: 64-byte packets, of which 2 bytes are its modem status.
    std::size_t packetBytes = 62;
    // FTDI's default latency timer, on Linux and Windows alike.
    double holdMs = 16;
};

// Counts the bytes, not their values: the caller keeps them in order and hands on as many of the
// oldest as Release says. Times are seconds on the caller's clock.
class UsbBridge {
  public:
    explicit UsbBridge(BridgeSettings settings) : settings_(settings) {}

    // `count` more bytes came from the line at `now`.
    void Take(std::size_t count, double now);
    // How many of the oldest bytes leave at `now`: every full packet, and the packet being
    // filled once its first byte has waited for the hold time.
    std::size_t Release(double now);
    // The bytes taken that have not left yet.
    std::size_t Held() const { return held_; }
    // When the packet being filled leaves if no more bytes come (while bytes are held).
    double TailDue() const { return tailSince_ + settings_.holdMs / 1000.0; }

  private:
    BridgeSettings settings_;
    std::size_t held_ = 0;
    double tailSince_ = 0;  // when the first byte of the packet being filled came
};

}  // namespace veskar::simdevice
