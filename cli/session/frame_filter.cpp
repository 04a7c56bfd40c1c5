#include "cli/session/frame_filter.h"

#include <charconv>
#include <cstdio>

namespace veskar::cli {
namespace {

std::optional<int> HexAddress(std::string_view text, std::string& error) {
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    int value = 0;
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || status != std::errc() || end != digits.data() + digits.size()) {
        error = std::string(1, '"').append(text).append("\" is not a hexadecimal address");
        return std::nullopt;
    }
    if (value > 0x7F) {
        error = std::string(text) + " is not a 7-bit address (00-7F)";
        if (value <= 0xFF) {
            char hint[64];
            std::snprintf(hint, sizeof hint, "; the address byte %02X is address %02X", value,
                          value >> 1);
            error += hint;
        }
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::bitset<128>> ParseAddressList(std::string_view list, std::string& error) {
    std::bitset<128> addresses;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = HexAddress(item.substr(0, dash), error);
        if (!first) return std::nullopt;
        int last = *first;
        if (dash != std::string_view::npos) {
            const auto end = HexAddress(item.substr(dash + 1), error);
            if (!end) return std::nullopt;
            if (*end < *first) {
                error = "the range " + std::string(item) + " runs backwards";
                return std::nullopt;
            }
            last = *end;
        }
        for (int address = *first; address <= last; ++address) addresses.set(address);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return addresses;
}

}  // namespace veskar::cli
