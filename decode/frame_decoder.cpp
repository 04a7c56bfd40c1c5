#include "decode/frame_decoder.h"

#include <bitset>

#include "decode/device_decoder.h"

namespace veskar::decode {
namespace {

// The roles the SMBus and Smart Battery specifications give these addresses.
struct StandardAddress {
    std::uint8_t address;
    DeviceKind kind;
};
constexpr StandardAddress kStandardAddresses[] = {
    {0x08, DeviceKind::SmbusHost},  {0x09, DeviceKind::SbsCharger}, {0x0B, DeviceKind::SbsBattery},
    {0x0C, DeviceKind::SmbusAlert}, {0x61, DeviceKind::SmbusArp},
};
constexpr std::uint8_t kEdidSegmentAddress = 0x30;

DeviceConfig StandardConfig(DeviceKind kind, std::uint8_t address) {
    DeviceConfig config;
    config.type = &TypeOf(kind);
    config.firstAddress = address;
    config.lastAddress = address;
    return config;
}

std::int64_t MicrosBetween(const Timestamp& earlier, const Timestamp& later) {
    return (later.seconds - earlier.seconds) * 1'000'000 + (later.micros - earlier.micros);
}

}  // namespace

void DecodedFrame::Clear() {
    device = {};
    type = {};
    op = Op::None;
    with.reset();
    command.reset();
    name = {};
    length.reset();
    raw.clear();
    valueKind = ValueKind::None;
    value.clear();
    unit = {};
    flags.clear();
    pec = PecStatus::None;
    text.clear();
    error.clear();
}

FrameDecoder::FrameDecoder(DeviceMap map, DecoderSettings settings)
    : map_(std::move(map)), settings_(settings) {
    // The standard roles and the plain I2C device go after the user's entries, so that the
    // configs no longer move once decoders refer to them.
    const std::size_t userEntries = map_.devices.size();
    map_.devices.push_back(StandardConfig(DeviceKind::I2c, 0));
    for (const StandardAddress& standard : kStandardAddresses) {
        map_.devices.push_back(StandardConfig(standard.kind, standard.address));
    }

    const auto add = [this](const DeviceConfig& config) {
        devices_.push_back(MakeDeviceDecoder(config));
        return devices_.back().get();
    };
    byAddress_.fill(add(map_.devices[userEntries]));
    for (std::size_t i = userEntries + 1; i < map_.devices.size(); ++i) {
        byAddress_[map_.devices[i].firstAddress] = add(map_.devices[i]);
    }

    std::bitset<128> named;
    DeviceDecoder* edid = nullptr;
    for (std::size_t i = 0; i < userEntries; ++i) {
        const DeviceConfig& config = map_.devices[i];
        const int span = config.type->addressSpan;
        for (int chip = config.firstAddress; chip <= config.lastAddress; chip += span) {
            DeviceDecoder* device = add(config);
            for (int address = chip; address < chip + span; ++address) {
                byAddress_[static_cast<std::size_t>(address)] = device;
                named.set(static_cast<std::size_t>(address));
            }
            if (config.type->kind == DeviceKind::Edid && edid == nullptr) edid = device;
        }
    }
    // The EDID's segment pointer answers at 0x30, unless the map puts another device there.
    if (edid != nullptr && !named.test(kEdidSegmentAddress)) {
        byAddress_[kEdidSegmentAddress] = edid;
    }
}

FrameDecoder::~FrameDecoder() = default;

const DecodedFrame& FrameDecoder::Decode(const CapturedFrame& captured) {
    result_.Clear();
    const Frame& frame = captured.frame;
    if (frame.length < 1) {  // the capture delivers none; said rather than read out of bounds
        result_.device = result_.type = TypeOf(DeviceKind::I2c).name;
        result_.text = "empty frame";
        return result_;
    }
    const FrameView view{
        captured.seq, frame.bytes[0],
        std::span<const std::uint8_t>(frame.bytes + 1, static_cast<std::size_t>(frame.length - 1))};
    if (captured.damaged) {
        for (const auto& device : devices_) device->ForgetPosition();
    }
    DeviceDecoder& device = DeviceAt(view.Address());
    result_.device = device.Config().DisplayName();
    result_.type = device.Config().type->name;
    if (view.data.empty()) {
        result_.op = Op::AddressOnly;
        device.DecodeAddressOnly(view, result_);
    } else if (view.IsRead()) {
        const Opening* opening = OpeningFor(captured);
        if (opening != nullptr) {
            const FrameView openingView{opening->seq, opening->addressByte, opening->data};
            device.DecodeRead(view, &openingView, result_);
        } else {
            device.DecodeRead(view, nullptr, result_);
        }
    } else {
        device.DecodeWrite(view, result_);
    }
    Remember(captured);
    return result_;
}

const FrameDecoder::Opening* FrameDecoder::OpeningFor(const CapturedFrame& frame) const {
    const std::uint8_t addressByte = frame.frame.bytes[0];
    if (!previous_.valid || frame.damaged || previous_.addressByte != (addressByte & 0xFE)) {
        return nullptr;
    }
    // A clock that stepped back between the two still leaves them adjacent.
    const std::int64_t gap = MicrosBetween(previous_.time, frame.time);
    return gap <= std::int64_t{settings_.pairWindowMs} * 1000 ? &previous_ : nullptr;
}

void FrameDecoder::Remember(const CapturedFrame& frame) {
    const Frame& bytes = frame.frame;
    // Only a write with data can open a transaction.
    previous_.valid = (bytes.bytes[0] & 1) == 0 && bytes.length > 1;
    if (!previous_.valid) return;
    previous_.seq = frame.seq;
    previous_.time = frame.time;
    previous_.addressByte = bytes.bytes[0];
    previous_.data.assign(bytes.bytes + 1, bytes.bytes + bytes.length);
}

}  // namespace veskar::decode
