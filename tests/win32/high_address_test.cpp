// The programs are large-address-aware, so a 32-bit process gets memory above 2 GB. Here the
// real main window object, its serial link, read chunk and capture buffer all live at the top of
// the address space: the window finds its object through a pointer whose top bit is set, and the
// frames read and cut at such addresses come out as the right rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <new>
#include <string>

#include "win32/support/live_dialog_fixture.h"

namespace veskar {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::FrameBytes;
using testing::RowTexts;

constexpr std::uintptr_t kTwoGigabytes = 0x80000000u;

bool ThisProgramIsLargeAddressAware() {
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return (headers->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
}

// The whole fixture, and with it the window object and everything it holds, is allocated from
// the top of the address space.
class HighAddressTest : public testing::LiveDialogTest {
  public:
    static void* operator new(std::size_t size) {
        void* memory =
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    static void operator delete(void* memory) { VirtualFree(memory, 0, MEM_RELEASE); }

  protected:
    bool LivesAboveTwoGigabytes() const {
        return reinterpret_cast<std::uintptr_t>(&dialog) >= kTwoGigabytes &&
               reinterpret_cast<std::uintptr_t>(&chunk) >= kTwoGigabytes;
    }
};

TEST_F(HighAddressTest, TheMainWindowAboveTwoGigabytesShowsEveryFrame) {
    ASSERT_TRUE(ThisProgramIsLargeAddressAware());
    if (!LivesAboveTwoGigabytes()) {
        GTEST_SKIP() << "this system gives a 32-bit program no memory above 2 GB";
    }
    // A frame longer than a read chunk, so that it is cut across reads.
    Bytes longFrame{0xA0};
    for (int i = 0; i < 14999; ++i) longFrame.push_back(static_cast<std::uint8_t>(i));
    Press(IDC_OPEN_DEVICE);
    Press(IDC_START_MONITOR);
    port.Queue(Concat({FrameBytes({0xA0, 0x00, 0x10}), FrameBytes(longFrame), FrameBytes({0xA1})}));
    TickUntilDrained();

    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Row(0), (RowTexts{"1", PinnedTimeText(), "3", "S<50:w>00 10 "}));
    const RowTexts longRow = Row(1);
    EXPECT_EQ(longRow.len, "15000");
    EXPECT_EQ(longRow.data.substr(0, 19), "S<50:w>00 01 02 03 ");
    EXPECT_EQ(longRow.data.size(), 7u + 14999u * 3u);
    EXPECT_EQ(longRow.data.substr(longRow.data.size() - 6), "95 96 ");
    EXPECT_EQ(Row(2), (RowTexts{"3", PinnedTimeText(), "1", "S<50:r>"}));
    EXPECT_EQ(FrameNumText(), L"3");
}

}  // namespace
}  // namespace veskar
