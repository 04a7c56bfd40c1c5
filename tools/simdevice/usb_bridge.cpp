#include "tools/simdevice/usb_bridge.h"

namespace veskar::simdevice {

void UsbBridge::Take(std::size_t count, double now) {
    if (count == 0) return;
    const std::size_t packet = settings_.packetBytes;
    const std::size_t tailStart = (held_ + count) / packet * packet;
    // The packet being filled now starts among the new bytes: its wait starts now.
    if (tailStart >= held_) tailSince_ = now;
    held_ += count;
}

std::size_t UsbBridge::Release(double now) {
    std::size_t leaving = held_ / settings_.packetBytes * settings_.packetBytes;
    if (leaving < held_ && now >= TailDue()) leaving = held_;
    held_ -= leaving;
    return leaving;
}

}  // namespace veskar::simdevice
