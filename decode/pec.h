#pragma once

// SMBus Packet Error Code: CRC-8 with polynomial x^8 + x^2 + x + 1 (0x07), initial value 0, most
// significant bit first, no reflection, no final XOR. It covers every byte on the wire before
// it, each address byte with its R/W bit included. Crc8("123456789") is 0xF4.

#include <array>
#include <cstdint>
#include <span>

namespace veskar::decode {

namespace detail {
constexpr std::array<std::uint8_t, 256> MakeCrc8Table() {
    std::array<std::uint8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        auto crc = static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
        }
        table[static_cast<std::size_t>(byte)] = crc;
    }
    return table;
}
inline constexpr std::array<std::uint8_t, 256> kCrc8Table = MakeCrc8Table();
}  // namespace detail

// The CRC after `byte`, from the CRC of the bytes before it.
constexpr std::uint8_t Crc8(std::uint8_t crc, std::uint8_t byte) {
    return detail::kCrc8Table[crc ^ byte];
}

constexpr std::uint8_t Crc8(std::uint8_t crc, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) crc = Crc8(crc, byte);
    return crc;
}

}  // namespace veskar::decode
