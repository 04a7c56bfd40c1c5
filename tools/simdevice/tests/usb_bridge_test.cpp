#include "tools/simdevice/usb_bridge.h"

#include <gtest/gtest.h>

#include <vector>

namespace veskar::simdevice {
namespace {

// Bytes come from the line at `at` seconds (none: only the clock moves on), and then the bridge
// hands on `released` bytes. The times are pinned; the hold is checked a tenth of a millisecond
// either side of its end.
struct Step {
    std::size_t take;
    double at;
    std::size_t released;
};

struct BridgeCase {
    const char* what;
    BridgeSettings settings;
    std::vector<Step> steps;
};

// FTDI's full-speed bridge with its default latency timer: packets of 62 bytes, 16 ms.
const BridgeSettings kFtdi;

TEST(UsbBridgeTest, FullPacketsLeaveAtOnceAndTheRestAfterTheHold) {
    const BridgeCase cases[] = {
        {"a short frame waits for the hold", kFtdi, {{5, 0.0, 0}, {0, 0.0159, 0}, {0, 0.016, 5}}},
        {"a long frame: one packet at once, the tail after the hold",
         kFtdi,
         {{68, 1.0, 62}, {0, 1.0159, 0}, {0, 1.0161, 6}}},
        {"more bytes do not restart the wait of the packet being filled",
         kFtdi,
         {{10, 0.0, 0}, {10, 0.010, 0}, {0, 0.016, 20}}},
        {"a packet filled later leaves then; the wait of the rest starts with their bytes",
         kFtdi,
         {{40, 0.0, 0}, {30, 0.010, 62}, {0, 0.016, 0}, {0, 0.0261, 8}}},
        {"several packets in one go", kFtdi, {{200, 0.0, 186}, {0, 0.016, 14}}},
        {"exactly one packet: nothing held", kFtdi, {{62, 0.0, 62}, {0, 1.0, 0}}},
        {"the hold over, bytes that come later wait afresh",
         kFtdi,
         {{3, 0.0, 0}, {0, 0.020, 3}, {4, 0.030, 0}, {0, 0.0459, 0}, {0, 0.0461, 4}}},
        {"no hold: the tail leaves with the packets", {62, 0}, {{70, 0.0, 70}}},
        {"packets of one byte: nothing is ever held", {1, 16}, {{5, 0.0, 5}, {3, 0.001, 3}}},
    };
    for (const BridgeCase& c : cases) {
        SCOPED_TRACE(c.what);
        UsbBridge bridge(c.settings);
        std::size_t taken = 0, released = 0;
        for (const Step& step : c.steps) {
            bridge.Take(step.take, step.at);
            taken += step.take;
            EXPECT_EQ(bridge.Release(step.at), step.released) << "at " << step.at;
            released += step.released;
            EXPECT_EQ(bridge.Held(), taken - released);
        }
    }
}

// The sender sleeps until TailDue when the line is quiet; at that time the tail must leave.
TEST(UsbBridgeTest, TailDueIsWhenTheHeldBytesLeave) {
    UsbBridge bridge(kFtdi);
    bridge.Take(70, 2.0);
    EXPECT_EQ(bridge.Release(2.0), 62u);
    EXPECT_DOUBLE_EQ(bridge.TailDue(), 2.016);
    bridge.Take(10, 2.005);
    EXPECT_DOUBLE_EQ(bridge.TailDue(), 2.016);
    EXPECT_EQ(bridge.Release(bridge.TailDue()), 18u);
    EXPECT_EQ(bridge.Held(), 0u);
}

}  // namespace
}  // namespace veskar::simdevice
