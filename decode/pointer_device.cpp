#include "decode/pointer_device.h"

#include "decode/text_format.h"

namespace veskar::decode {

void PointerDevice::DecodeWrite(const FrameView& frame, DecodedFrame& out) {
    out.op = Op::Write;
    const auto& data = frame.data;
    if (data.size() < pointerBytes_) {
        pointer_.reset();
        out.text += "write ";
        AppendBytesText(out.text, data);
        out.error = "1 byte where the register pointer has 2";
        SetRaw(out, data);
        return;
    }
    std::uint32_t pointer = 0;
    for (std::size_t i = 0; i < pointerBytes_; ++i) {
        pointer = pointerBigEndian_ ? pointer << 8 | data[i] : pointer | data[i] << (8 * i);
    }
    if (pointerBytes_ > 0) out.command = pointer;
    const auto payload = data.subspan(pointerBytes_);
    if (payload.empty()) {
        out.op = Op::None;
        pointer_ = pointer;
        AppendPointer(pointer, out);
        return;
    }
    AppendRegister(pointer, payload, true, out);
    SetRaw(out, payload);
    pointer_ = PointerAfter(pointer, payload.size());
}

void PointerDevice::DecodeRead(const FrameView& frame, const FrameView* opening,
                               DecodedFrame& out) {
    out.op = Op::Read;
    SetRaw(out, frame.data);
    if (!pointer_) {
        AppendReadWithoutPointer(frame.data, out);
        return;
    }
    if (pointerBytes_ > 0) {
        if (opening != nullptr && opening->data.size() >= pointerBytes_) out.with = opening->seq;
        out.command = *pointer_;
    }
    AppendRegister(*pointer_, frame.data, false, out);
    pointer_ = PointerAfter(*pointer_, frame.data.size());
}

void PointerDevice::AppendPointer(std::uint32_t pointer, DecodedFrame& out) {
    out.text += "register ";
    AppendHexNumber(out.text, pointer, pointerBytes_ * 2);
}

void PointerDevice::AppendReadWithoutPointer(std::span<const std::uint8_t> bytes,
                                             DecodedFrame& out) {
    out.text += "read (register pointer not seen yet): ";
    AppendBytesText(out.text, bytes);
}

}  // namespace veskar::decode
