// Pop-up menu holders with their title row, the title colour, soft-key bars
// of windows, the bounded message pump and the system font helper.

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/MenuBar.h"
#include "foundation/PopupMenu.h"
#include "foundation/ResourceStrings.h"
#include "foundation/WindowHelpers.h"
#include "platform/gdi/GdiTestSupport.h"
#include "platform/helpers/uires/UiTest.h"
#include "support/ScreenSupport.h"

#include <algorithm>

namespace {

struct TitleColour {
  const char* name;
  COLORREF caption;
  COLORREF title;
};

class MenuTitleColour : public testing::TestWithParam<TitleColour> {};

TEST_P(MenuTitleColour, BrightensTheLargestChannelTo254) {
  // The largest channel becomes 254 and the others keep their proportion, rounded down. For (0,
  // 72, 152) green is 72 * 254 / 152 = 120.3, hence 120. Black has no largest channel to scale
  // from and must stay black, while white comes down from 255 to 254.
  EXPECT_EQ(MenuTitleColorOf(GetParam().caption), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Colours, MenuTitleColour,
                         testing::Values(TitleColour{"RedAndGreen", RGB(100, 50, 0), RGB(254, 127, 0)},
                                         TitleColour{"BlackStaysBlack", RGB(0, 0, 0), RGB(0, 0, 0)},
                                         TitleColour{"White", RGB(255, 255, 255), RGB(254, 254, 254)},
                                         TitleColour{"Truncated", RGB(0, 72, 152), RGB(0, 120, 254)}),
                         [](const testing::TestParamInfo<TitleColour>& info) { return info.param.name; });

TEST(MenuTitle, ComesFromTheCaptionColour) {
  EXPECT_EQ(GetMenuTitleColor(), MenuTitleColorOf(GetSysColor(COLOR_ACTIVECAPTION)));
}

TEST(PopupMenuHolder, OwnsOnlyTheMenuItMade) {
  HMENU first = nullptr;
  HMENU borrowed = CreatePopupMenu();
  {
    PopupMenu holder;
    ASSERT_TRUE(holder.Create());
    first = holder.Menu();
    // Creating again replaces the menu, and the holder must destroy the one it made before or that
    // handle would leak.
    ASSERT_TRUE(holder.Create());
    EXPECT_FALSE(IsMenu(first));
    first = holder.Menu();
    AppendMenuW(first, MF_STRING, 10, u"Ten");
    AppendMenuW(first, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(first, MF_STRING, 20, u"Twenty");
    EXPECT_EQ(holder.GetItemCount(), 3);
    // The result is a position, not a count of commands: the separator takes position 1, so
    // command 20 is at 2. An unknown command gives -1.
    EXPECT_EQ(holder.FindCommand(20), 2);
    EXPECT_EQ(holder.FindCommand(30), -1);
    // Both holders go out of scope at the end of this block. The menu made by Create() must be
    // destroyed then, but the one passed to the constructor must survive, and the test destroys it
    // itself.
    PopupMenu borrower(borrowed);
    EXPECT_EQ(borrower.GetItemCount(), 0);
  }
  EXPECT_FALSE(IsMenu(first));
  EXPECT_TRUE(IsMenu(borrowed));
  DestroyMenu(borrowed);
}

TEST(PopupMenuHolder, DrawsOnlyItsOwnTitleRow) {
  PopupMenu holder;
  ASSERT_TRUE(holder.Create());
  holder.SetTitleStringId(710);  // "Warning"
  // The item data holds the holder's own address, which is how it tells its title row from other
  // owner-drawn items. Messages carrying 1234 or 0 must be left unhandled.
  MEASUREITEMSTRUCT measure = {ODT_MENU, 0, 1, 0, 0, reinterpret_cast<ULONG_PTR>(&holder)};
  EXPECT_TRUE(holder.OnOwnerDraw(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)));
  // The height is counted in border widths, so the row grows with the screen: 18 pixels at a
  // border of 1, 36 at a border of 2.
  EXPECT_EQ(measure.itemHeight, UINT(18 * GetSystemMetrics(SM_CXBORDER)));
  MEASUREITEMSTRUCT other = {ODT_MENU, 0, 1, 0, 0, 1234};
  EXPECT_FALSE(holder.OnOwnerDraw(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other)));

  gditest::Surface surface(gditest::Format::Rgb24, 120, 20, true);
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_MENU;
  draw.hDC = surface.dc;
  draw.rcItem = RECT{0, 0, 120, 20};
  draw.itemData = reinterpret_cast<ULONG_PTR>(&holder);
  ASSERT_TRUE(holder.OnOwnerDraw(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)));
  EXPECT_EQ(GetPixel(surface.dc, 1, 1), GetMenuTitleColor());
  bool white = false;  // the title's letters
  // Title colours stop at 254 in each channel, so the row's background cannot be mistaken for the
  // pure white looked for here. One such pixel ends both loops.
  for (int x = 0; x < 120 && !white; ++x) {
    for (int y = 0; y < 20 && !white; ++y)
      white = GetPixel(surface.dc, x, y) == RGB(255, 255, 255);
  }
  EXPECT_TRUE(white);
  draw.itemData = 0;
  EXPECT_FALSE(holder.OnOwnerDraw(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)));
}

TEST(WindowMenuBar, ReplacesShowsAndDestroysTheBar) {
  HMODULE resources = testing_support::LoadUiResources();
  ASSERT_NE(resources, nullptr);
  // ResourceInstance is shared by the whole program, so the old value is put back at the end for
  // the tests that follow.
  HINSTANCE saved = ResourceInstance;
  ResourceInstance = resources;
  HWND owner = CreateWindowExW(0, u"Static", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  MenuBar bar;
  EXPECT_FALSE(bar.IsVisible());
  ASSERT_TRUE(bar.Create(IDR_BAR, owner, TRUE));
  HWND first = bar.Handle();
  EXPECT_TRUE(bar.IsVisible());
  ASSERT_TRUE(bar.Create(IDR_BAR_AS_MENU, owner, FALSE));
  EXPECT_FALSE(IsWindow(first));
  // A failed Create() does not keep the earlier bar: the handle is null afterwards, and the next
  // call starts from nothing.
  EXPECT_FALSE(bar.Create(4242, owner, FALSE));
  EXPECT_EQ(bar.Handle(), nullptr);
  ASSERT_TRUE(bar.Create(IDR_BAR, owner, FALSE));
  HWND last = bar.Handle();
  bar.Destroy();
  EXPECT_FALSE(IsWindow(last));
  EXPECT_FALSE(bar.IsVisible());
  DestroyWindow(owner);
  ResourceInstance = saved;
}

// ---- The message pump ----

constexpr UINT kNest = WM_APP + 11;

struct Nesting {
  int depth = 0;
  int deepest = 0;
  int handled = 0;
};

Nesting g_nesting;

LRESULT CALLBACK NestingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kNest)
    return DefWindowProcW(window, message, wParam, lParam);
  ++g_nesting.depth;
  ++g_nesting.handled;
  g_nesting.deepest = std::max(g_nesting.deepest, g_nesting.depth);
  // The next message is posted before pumping so that the nested pump finds work. Messages 1 to 9
  // each post one more, which makes 10 with the one from the test.
  if (g_nesting.handled < 10)
    PostMessageW(window, kNest, 0, 0);
  PumpMessages();
  --g_nesting.depth;
  return 0;
}

TEST(MessagePump, NestsThreeDeepAtMost) {
  WNDCLASSW nesting = {};
  nesting.lpfnWndProc = NestingProc;
  nesting.lpszClassName = u"Nesting";
  ASSERT_NE(RegisterClassW(&nesting), 0);
  HWND window = CreateWindowExW(0, u"Nesting", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  g_nesting = Nesting{};
  PostMessageW(window, kNest, 0, 0);
  // The test's pump, and those run by the handlers at depths 1 and 2, dispatch messages; the one
  // called at depth 3 must return without dispatching. The messages left over are handled as the
  // outer pumps carry on, so all 10 still arrive.
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(g_nesting.deepest, 3);
  EXPECT_EQ(g_nesting.handled, 10);
  DestroyWindow(window);
  UnregisterClassW(u"Nesting", nullptr);
}

TEST(MessagePump, LeavesAQuitForTheProgramsLoop) {
  HWND window = CreateWindowExW(0, u"Static", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  // This gives the pump an ordinary message to handle before it meets the quit.
  PostMessageW(window, WM_NULL, 0, 0);
  PostQuitMessage(4);
  PumpMessages();
  MSG msg;
  // The quit must still be there with its exit code 4. Removing it here also keeps it from ending
  // a later test's message loop.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 4u);
  DestroyWindow(window);
}

TEST(SystemFont, TakesTheHeightInBorderWidths) {
  HFONT font = CreateSystemFont(TRUE, -12, TRUE);
  LOGFONTW made = {};
  ASSERT_TRUE(GetObjectW(font, sizeof made, &made));
  // The requested height is multiplied by the border width and keeps its sign; a negative height
  // asks for character height rather than cell height.
  EXPECT_EQ(made.lfHeight, -12 * GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(made.lfWeight, FW_BOLD);
  EXPECT_EQ(made.lfQuality, CLEARTYPE_COMPAT_QUALITY);
  DeleteObject(font);
  LOGFONTW system = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system);
  // With both flags off, the weight is the stock system font's own rather than bold.
  font = CreateSystemFont(FALSE, 10, FALSE);
  GetObjectW(font, sizeof made, &made);
  EXPECT_EQ(made.lfWeight, system.lfWeight);
  DeleteObject(font);
}

}  // namespace
