// The fonts of the main window as they draw: the window asks for "宋体", which Wine replaces by
// the font the session maps it to. Every character of a row must come out whole and unlike every
// other, at the size the list uses: a font whose small sizes drop pixels turns "50" into "s0".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/resource_ids.h"
#include "win32/support/far_end.h"
#include "win32/support/live_dialog_fixture.h"

namespace veskar {
namespace {

using testing::LiveDialogTest;
using testing::RunningUnderWine;

// Every character the list's Data, Seq and Len columns show (Time uses digits and ':').
constexpr wchar_t kRowCharacters[] = L"0123456789ABCDEFS<>:rw-";

// The pixels a glyph inks, as (x, y) from its origin on the baseline, so that two glyphs compare
// as they sit in a row.
using Ink = std::set<std::pair<int, int>>;

// One bit a pixel, as Wine draws the window's text on Xvfb (no anti-aliasing there).
Ink InkOf(HDC dc, wchar_t character) {
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics{};
    const DWORD size = GetGlyphOutlineW(dc, character, GGO_BITMAP, &metrics, 0, nullptr, &identity);
    if (size == 0 || size == GDI_ERROR) return {};
    std::vector<std::uint8_t> bits(size);
    GetGlyphOutlineW(dc, character, GGO_BITMAP, &metrics, size, bits.data(), &identity);
    // Each row of the bitmap is padded to a whole DWORD.
    const unsigned rowBytes = (metrics.gmBlackBoxX + 31) / 32 * 4;
    Ink ink;
    for (unsigned row = 0; row < metrics.gmBlackBoxY; ++row) {
        for (unsigned column = 0; column < metrics.gmBlackBoxX; ++column) {
            if ((bits[row * rowBytes + column / 8] >> (7 - column % 8)) & 1) {
                ink.emplace(metrics.gmptGlyphOrigin.x + static_cast<int>(column),
                            metrics.gmptGlyphOrigin.y - static_cast<int>(row));
            }
        }
    }
    return ink;
}

// The number of pieces the ink falls into, pixels touching at a corner counting as joined: a
// stroke that lost pixels falls apart.
int PiecesOf(const Ink& ink) {
    Ink unvisited = ink;
    int pieces = 0;
    while (!unvisited.empty()) {
        ++pieces;
        std::vector<std::pair<int, int>> open{*unvisited.begin()};
        unvisited.erase(unvisited.begin());
        while (!open.empty()) {
            const auto [x, y] = open.back();
            open.pop_back();
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (unvisited.erase({x + dx, y + dy}) != 0) open.emplace_back(x + dx, y + dy);
                }
            }
        }
    }
    return pieces;
}

// The face of the font file a DC draws with. (Under Wine, GetTextFaceW reports a replaced
// font by the name it was asked for, "宋体", whatever it is mapped to.)
std::wstring DrawnFaceOf(HDC dc) {
    const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
    if (size == 0) return L"(not an outline font)";
    std::vector<std::uint8_t> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, metrics) == 0) return L"(no metrics)";
    return reinterpret_cast<const wchar_t*>(
        buffer.data() + reinterpret_cast<std::uintptr_t>(metrics->otmpFaceName));
}

// A DC of the list with the given font selected, released at the end.
class FontDc {
  public:
    FontDc(HWND window, HFONT font) : window_(window), dc_(GetDC(window)) {
        previous_ = SelectObject(dc_, font);
    }
    ~FontDc() {
        SelectObject(dc_, previous_);
        ReleaseDC(window_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    HDC Handle() const { return dc_; }

  private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_;
};

class ListFontTest : public LiveDialogTest {
  protected:
    HWND List() const { return Control(IDC_FRAME_LIST); }
    HFONT FontOf(HWND window) const {
        return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    }
};

TEST_F(ListFontTest, UnderWineTheListDrawsWithTheOutlineFontMappedForSimSun) {
    if (!RunningUnderWine()) GTEST_SKIP() << "on Windows 宋体 is SimSun itself";
    const HFONT font = FontOf(List());
    ASSERT_NE(font, nullptr);
    FontDc dc(List(), font);
    wchar_t asked[LF_FACESIZE] = {};
    ASSERT_GT(GetTextFaceW(dc.Handle(), LF_FACESIZE, asked), 0);
    EXPECT_STREQ(asked, L"宋体");
    // WenQuanYi Micro Hei has outlines only; the face name is localised in a Chinese locale.
    const std::set<std::wstring> intended{L"WenQuanYi Micro Hei", L"文泉驿微米黑", L"文泉驛微米黑"};
    const std::wstring drawn = DrawnFaceOf(dc.Handle());
    EXPECT_TRUE(intended.count(drawn))
        << "the list draws with \"" << drawn << "\", not WenQuanYi Micro Hei";
}

TEST_F(ListFontTest, EveryCharacterOfARowDrawsWholeAndUnlikeEveryOther) {
    // The list's font, and the window's own font, which draws the buttons ("Realtime-Show").
    const struct {
        const char* what;
        HWND window;
    } fonts[] = {{"the list", List()}, {"the window", Dialog()}};
    for (const auto& [what, window] : fonts) {
        SCOPED_TRACE(what);
        const HFONT font = FontOf(window);
        ASSERT_NE(font, nullptr);
        FontDc dc(window, font);
        std::map<Ink, wchar_t> drawnBy;
        for (const wchar_t character : std::wstring(kRowCharacters)) {
            const std::string name(1, static_cast<char>(character));
            const Ink ink = InkOf(dc.Handle(), character);
            if (ink.empty()) {
                ADD_FAILURE() << "'" << name << "' draws nothing";
                continue;
            }
            EXPECT_EQ(PiecesOf(ink), character == L':' ? 2 : 1)
                << "'" << name << "' falls apart into pieces";
            const auto [same, fresh] = drawnBy.emplace(ink, character);
            EXPECT_TRUE(fresh) << "'" << name << "' draws as '" << static_cast<char>(same->second)
                               << "' does";
        }
    }
}

}  // namespace
}  // namespace veskar
