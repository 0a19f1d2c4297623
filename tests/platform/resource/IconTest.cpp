// Icons from the resources' .ico groups (the image nearest the size asked
// for, with its transparency), the system's icons, drawing and freeing them,
// and the cursor.

#include <gtest/gtest.h>
#include <windows.h>

#include "../helpers/uires/UiTest.h"
#include "../gdi/GdiTestSupport.h"
#include "support/ScreenSupport.h"

namespace {

using gditest::Format;
using gditest::Surface;

// Three different components, none of them 0 or 255, so an untouched pixel can't pass for icon
// colour. Half-blended with pure blue it gives (10/2, 20/2, (30+255)/2), rounded to RGB(5, 10,
// 143), the corner value in the size table below.
constexpr COLORREF kBackground = RGB(10, 20, 30);

class Icons : public testing::Test {
 protected:
  // A fatal assertion here makes the framework skip the test body, so tests may use m_resources
  // without a null check.
  void SetUp() override {
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
  }

  // Without LR_SHARED in flags each call makes an icon of its own, which the caller frees with
  // DestroyIcon.
  HICON Load(int size, UINT flags = 0) {
    return static_cast<HICON>(LoadImageW(m_resources, MAKEINTRESOURCEW(IDI_TEST), IMAGE_ICON, size, size, flags));
  }

  // Draws the icon at its own size at (0, 0) of a surface filled with the
  // background colour.
  static void Draw(Surface& surface, HICON icon) {
    HBRUSH brush = CreateSolidBrush(kBackground);
    RECT all{0, 0, surface.width, surface.height};
    FillRect(surface.dc, &all, brush);
    DeleteObject(brush);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's actual size, so the size chosen at
    // loading decides how far the drawing reaches.
    EXPECT_TRUE(DrawIconEx(surface.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  }

  HMODULE m_resources = nullptr;
};

// One requested size and the two pixels expected after drawing. asked serves as width and height,
// and also fixes where the test samples.
struct SizeCase {
  const char* name;
  int asked;
  COLORREF inside;   // at the middle
  COLORREF corner;   // at (0, 0)
};

class IconSizes : public Icons, public testing::WithParamInterface<SizeCase> {};

TEST_P(IconSizes, TakeTheNearestImageWithItsTransparency) {
  HICON icon = Load(GetParam().asked);
  ASSERT_NE(icon, nullptr);
  // The surface must stay larger than the largest size asked: for 72 the test reads x = 72, and
  // GetPixel outside the bitmap would return CLR_INVALID.
  Surface surface(Format::Rgb24, 80, 80, true);
  Draw(surface, icon);
  int middle = GetParam().asked / 2;
  EXPECT_EQ(GetPixel(surface.dc, middle, middle), GetParam().inside);
  EXPECT_EQ(GetPixel(surface.dc, 0, 0), GetParam().corner);
  // Columns run from 0 to asked - 1, so x = asked is the first one outside. For 48 this also shows
  // that the 64x64 image was really shrunk.
  EXPECT_EQ(GetPixel(surface.dc, GetParam().asked, middle), kBackground);  // nothing beyond its size
  EXPECT_TRUE(DestroyIcon(icon));
}

// The group: 16x16 red with alpha (transparent corners), 32x32 green whose
// mask hides the left quarter, 64x64 blue PNG with a half-transparent top row.
INSTANTIATE_TEST_SUITE_P(
    Sizes, IconSizes,
    testing::Values(SizeCase{"Small", 16, RGB(255, 0, 0), kBackground},
                    SizeCase{"Large", 32, RGB(0, 160, 0), kBackground},
                    SizeCase{"Png", 64, RGB(0, 0, 255), RGB(5, 10, 143)},
                    SizeCase{"ShrunkFromTheNextLarger", 48, RGB(0, 0, 255), RGB(5, 10, 143)},
                    SizeCase{"GrownFromTheLargest", 72, RGB(0, 0, 255), RGB(5, 10, 143)}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// DestroyIcon reports success on a shared icon but leaves it usable; the drawing afterwards is the
// proof.
TEST_F(Icons, SharedIconsStayAfterDestroyIconOwnOnesGo) {
  HICON shared = LoadIconW(m_resources, MAKEINTRESOURCEW(IDI_TEST));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadIconW(m_resources, MAKEINTRESOURCEW(IDI_TEST)), shared);
  EXPECT_TRUE(DestroyIcon(shared));
  Surface surface(Format::Rgb565, 64, 64, true);
  EXPECT_TRUE(DrawIconEx(surface.dc, 0, 0, shared, 0, 0, 0, nullptr, DI_NORMAL));

  HICON own = Load(16);
  EXPECT_NE(own, Load(16));
  ASSERT_TRUE(DestroyIcon(own));
  // GetLastError is read right after this failed draw, before the second DestroyIcon can set an
  // error of its own.
  EXPECT_FALSE(DrawIconEx(surface.dc, 0, 0, own, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_ICON_HANDLE));
  EXPECT_FALSE(DestroyIcon(own));
}

TEST_F(Icons, IconsAreStretchedToTheSizeDrawn) {
  HICON icon = Load(16);
  Surface surface(Format::Rgb24, 40, 40, true);
  HBRUSH brush = CreateSolidBrush(kBackground);
  RECT all{0, 0, 40, 40};
  FillRect(surface.dc, &all, brush);
  DeleteObject(brush);
  ASSERT_TRUE(DrawIconEx(surface.dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL));
  // At twice the size x = 30 falls on source column 15, the last one, and y = 16 on row 8; x = 33
  // below is already past the 32 drawn.
  EXPECT_EQ(GetPixel(surface.dc, 30, 16), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(surface.dc, 1, 1), kBackground);  // the transparent corner, twice as large
  EXPECT_EQ(GetPixel(surface.dc, 33, 16), kBackground);
  DestroyIcon(icon);
}

TEST_F(Icons, SystemIconsAndCursorsExist) {
  for (LPCWSTR name : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK}) {
    HICON icon = LoadIconW(nullptr, name);
    ASSERT_NE(icon, nullptr);
    Surface surface(Format::Rgb24, 64, 64, true);
    Draw(surface, icon);
    // Draw uses the icon's own size, so the middle of a standard icon is at half of SM_CXICON.
    int size = GetSystemMetrics(SM_CXICON);
    EXPECT_NE(GetPixel(surface.dc, size / 2, size / 2), kBackground);
  }
  EXPECT_EQ(LoadIconW(m_resources, MAKEINTRESOURCEW(99)), nullptr);
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(wait, nullptr);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(wait, arrow);
  // SetCursor returns the cursor it replaces; putting that one back keeps the wait cursor from
  // outliving the test.
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(GetCursor(), wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(LoadCursorW(m_resources, MAKEINTRESOURCEW(1)), nullptr);
}

}  // namespace
