#pragma once

// The frame decoder's tests speak in Veskar's rows: "S<24:w>8B" is a write of 8B to 0x24,
// "S<24:r>33 13 69" a read. A Bus feeds such rows to one FrameDecoder, a millisecond apart
// unless told otherwise, and shows each result as a line a test can compare whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "decode/frame_decoder.h"
#include "decode/text_format.h"

namespace veskar::decode::testing {

using Bytes = std::vector<std::uint8_t>;

// "S<24:r>33 13 69" -> A9 33 13 69 (the address byte, then the data).
inline Bytes RowBytes(std::string_view row) {
    unsigned address = 0;
    char direction = 'w';
    const std::string text(row);
    if (std::sscanf(text.c_str(), "S<%x:%c>", &address, &direction) != 2) {
        ADD_FAILURE() << "not a row: " << row;
        return {};
    }
    Bytes bytes{static_cast<std::uint8_t>(address << 1 | (direction == 'r' ? 1 : 0))};
    std::istringstream data(text.substr(text.find('>') + 1));
    std::string byte;
    while (data >> byte) bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return bytes;
}

// The row of a frame of `data` to `address`, as Veskar shows it.
inline std::string RowOf(std::uint8_t address, bool read, const Bytes& data) {
    char head[16];
    std::snprintf(head, sizeof head, "S<%02X:%c>", address, read ? 'r' : 'w');
    std::string row = head;
    for (const std::uint8_t byte : data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", byte);
        row += hex;
    }
    return row;
}

inline std::string ReadExample(std::string_view name) {
    std::ifstream file(std::string(VESKAR_EXAMPLES_DIR) + "/" + std::string(name),
                       std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline DeviceMap MapOf(std::string_view toml) {
    std::string error;
    auto map = ParseDeviceMap(toml, "test.toml", error);
    EXPECT_TRUE(map) << error;
    return map ? *map : DeviceMap{};
}

inline DeviceMap MapOfEntries(std::initializer_list<std::string_view> entries) {
    DeviceMap map;
    for (const std::string_view entry : entries) {
        std::string error;
        const auto config = ParseDeviceEntry(entry, error);
        EXPECT_TRUE(config) << error;
        if (config) map.devices.push_back(*config);
    }
    return map;
}

// The text and the error of a result, as the text column would show them.
inline std::string Shown(const DecodedFrame& result) {
    return result.error.empty() ? result.text : result.text + " !! " + result.error;
}

class Bus {
  public:
    explicit Bus(DeviceMap map = {}, DecoderSettings settings = {})
        : decoder_(std::move(map), settings) {}

    // The frame `row`, `gapMs` after the one before.
    const DecodedFrame& Feed(std::string_view row, std::int64_t gapMs = 1, bool damaged = false) {
        bytes_ = RowBytes(row);
        micros_ += gapMs * 1000;
        const CapturedFrame frame{
            ++seq_,
            {1796979903 + micros_ / 1'000'000, static_cast<std::int32_t>(micros_ % 1'000'000)},
            {bytes_.data(), static_cast<std::int32_t>(bytes_.size())},
            damaged};
        const DecodedFrame& result = decoder_.Decode(frame);
        EXPECT_TRUE(IsValidUtf8(result.text)) << result.text;
        EXPECT_TRUE(IsValidUtf8(result.error)) << result.error;
        return result;
    }

    // Every row but the last fed, then the last one's text (and error).
    std::string Text(std::initializer_list<std::string_view> rows) {
        std::string shown;
        for (const std::string_view row : rows) shown = Shown(Feed(row));
        return shown;
    }

    std::int64_t LastSeq() const { return seq_; }

  private:
    FrameDecoder decoder_;
    Bytes bytes_;
    std::int64_t seq_ = 0;
    std::int64_t micros_ = 0;
};

// A case of a table: the rows of one transaction (or a few), and what the last must read.
struct TextCase {
    std::vector<std::string_view> rows;
    std::string_view expected;
};

inline void ExpectTexts(const DeviceMap& map, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        Bus bus(map);
        std::string shown;
        for (const std::string_view row : c.rows) shown = Shown(bus.Feed(row));
        EXPECT_EQ(shown, c.expected) << "after " << c.rows.back();
    }
}

}  // namespace veskar::decode::testing
