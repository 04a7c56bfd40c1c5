// Fuzz target over the frame decoder: a random device map (TOML, or --device entries), then a
// random sequence of frames through a FrameDecoder built from it. Every result must be whole
// (a device, a type, a text), its texts valid UTF-8, its number values plain JSON numbers and
// its raw bytes upper-case hex; a map refused must say why in one line of UTF-8. Memory stays
// bounded by libFuzzer's limits.
//
// Input layout:
//   2 bytes   the map's length L (little-endian; cut to what the input holds)
//   L bytes   the map: TOML, or, when it starts with '@', one --device entry a line
//   then frames, each opened by a control byte c:
//     c & 0x1F       data bytes (with c & 0x20: 32 more for each of the next byte's low 3 bits)
//     c >> 6         0: 1 ms after the frame before, 1: at once, 2: 60 ms later (past the
//                    pairing window), 3: 1 ms later and damaged
//   followed by the address byte and the data bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decode/device_map.h"
#include "decode/frame_decoder.h"
#include "decode/text_format.h"
#include "fuzz/invariant.h"

namespace {

using veskar::CapturedFrame;
using veskar::decode::DecodedFrame;
using veskar::decode::DeviceMap;
using veskar::decode::IsValidUtf8;
using veskar::decode::ValueKind;
using veskar::fuzz::Check;

constexpr std::size_t kMaxTextBytes = 4096;

DeviceMap ReadMap(std::string_view text) {
    std::string error;
    if (!text.empty() && text[0] == '@') {
        DeviceMap map;
        text.remove_prefix(1);
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            if (const auto config = veskar::decode::ParseDeviceEntry(line, error)) {
                map.devices.push_back(*config);
            } else {
                Check(!error.empty() && IsValidUtf8(error), "entry refused without a reason");
            }
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        return map;
    }
    if (auto map = veskar::decode::ParseDeviceMap(text, "fuzz.toml", error)) return *map;
    Check(error.rfind("fuzz.toml line ", 0) == 0, "map refused without its place");
    Check(IsValidUtf8(error) && error.find('\n') == std::string::npos,
          "map refused in more than one line of UTF-8");
    return {};
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool IsPlainNumber(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != '-' && c != '.' && c != 'e' && c != '+') return false;
    }
    return true;
}

void CheckResult(const DecodedFrame& result) {
    Check(!result.device.empty() && !result.type.empty() && !result.text.empty(),
          "a result without device, type or text");
    Check(IsValidUtf8(result.text) && IsValidUtf8(result.error) && IsValidUtf8(result.name) &&
              IsValidUtf8(result.value) && IsValidUtf8(result.unit) && IsValidUtf8(result.device),
          "a result that is not valid UTF-8");
    for (const std::string_view flag : result.flags) {
        Check(!flag.empty() && IsValidUtf8(flag), "a flag that is empty or not UTF-8");
    }
    Check(result.text.size() < kMaxTextBytes && result.error.size() < kMaxTextBytes,
          "a text out of bounds", result.text.size());
    Check(result.raw.size() % 2 == 0, "raw hex of an odd length", result.raw.size());
    for (const char c : result.raw) Check(IsHexDigit(c), "raw that is not upper-case hex");
    if (result.valueKind == ValueKind::Number) {
        Check(IsPlainNumber(result.value), "a number value that is not a JSON number");
    }
    Check(result.valueKind != ValueKind::None || result.value.empty(), "a value of no kind");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t mapLength = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::string_view mapText(reinterpret_cast<const char*>(data + 2), mapLength);
    veskar::decode::FrameDecoder decoder(ReadMap(mapText));

    const std::uint8_t* in = data + 2 + mapLength;
    const std::uint8_t* end = data + size;
    std::int64_t seq = 0;
    std::int64_t micros = 0;
    std::vector<std::uint8_t> frame;
    while (in < end) {
        const std::uint8_t control = *in++;
        std::size_t length = control & 0x1F;
        if ((control & 0x20) != 0 && in < end) length += std::size_t{32} * (*in++ & 0x7);
        const int timing = control >> 6;
        micros += timing == 1 ? 0 : timing == 2 ? 60'000 : 1'000;
        if (in == end) break;
        const std::size_t available = static_cast<std::size_t>(end - in);
        frame.assign(in, in + std::min(available, 1 + length));
        in += frame.size();
        const CapturedFrame captured{
            ++seq,
            {1796979903 + micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000)},
            {frame.data(), static_cast<std::int32_t>(frame.size())},
            timing == 3};
        CheckResult(decoder.Decode(captured));
    }
    return 0;
}
