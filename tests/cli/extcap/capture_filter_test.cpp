#include "cli/extcap/capture_filter.h"

#include <gtest/gtest.h>

namespace veskar::cli {
namespace {

std::bitset<128> Addresses(std::initializer_list<int> list) {
    std::bitset<128> addresses;
    for (const int address : list) addresses.set(address);
    return addresses;
}

TEST(CaptureFilterTest, AddressListsAndDirectionsInAnyOrder) {
    const std::bitset<128> all = std::bitset<128>().set();
    const struct {
        const char* filter;
        std::bitset<128> addresses;
        bool reads, writes;
    } cases[] = {
        {"", all, true, true},
        {"   ", all, true, true},
        {"50-52 write", Addresses({0x50, 0x51, 0x52}), false, true},
        {"read\t48,0x50", Addresses({0x48, 0x50}), true, false},
        {"write 48 read 50", Addresses({0x48, 0x50}), true, true},  // lists add up
        {"writes", all, false, true},
    };
    for (const auto& each : cases) {
        std::string error;
        const auto filter = ParseCaptureFilter(each.filter, error);
        ASSERT_TRUE(filter) << each.filter << ": " << error;
        EXPECT_EQ(filter->addresses, each.addresses) << each.filter;
        EXPECT_EQ(filter->reads, each.reads) << each.filter;
        EXPECT_EQ(filter->writes, each.writes) << each.filter;
    }
}

TEST(CaptureFilterTest, ABadFilterIsOneSentenceThatSaysWhatAFilterIs) {
    const struct {
        const char* filter;
        const char* error;
    } cases[] = {
        {"tcp port 80", "capture filter: \"tcp\" is not a hexadecimal address"},
        {"50 wrte", "capture filter: \"wrte\" is not a hexadecimal address"},
        {"A0",
         "capture filter: A0 is not a 7-bit address (00-7F); the address byte A0 is "
         "address 50"},
        {"57-50", "capture filter: the range 57-50 runs backwards"},
    };
    for (const auto& each : cases) {
        std::string error;
        EXPECT_FALSE(ParseCaptureFilter(each.filter, error)) << each.filter;
        EXPECT_EQ(error, std::string(each.error) +
                             " (the filter is addresses such as 50-57, and read or write)");
    }
}

TEST(CaptureFilterTest, BothFiltersMustShowAFrame) {
    FrameFilter options;
    options.addresses = Addresses({0x48, 0x50});
    options.minLength = 3;
    FrameFilter capture;
    capture.addresses = Addresses({0x50, 0x51});
    capture.reads = false;
    const FrameFilter both = BothOf(options, capture);
    EXPECT_EQ(both.addresses, Addresses({0x50}));
    EXPECT_FALSE(both.reads);
    EXPECT_TRUE(both.writes);
    EXPECT_EQ(both.minLength, 3);
}

}  // namespace
}  // namespace veskar::cli
