// Menus: building and reading them, menus from templates (and refusing
// damaged ones), and pop-up menus tracked with keys and the stylus.

#include <gtest/gtest.h>
#include <windows.h>

#include "../helpers/uires/UiTest.h"
#include "MessageLog.h"
#include "resource/MenuTemplate.h"
#include "resource/resource_private.h"
#include "support/ScreenSupport.h"

#include <string>
#include <vector>

namespace {

using testing_support::PumpUntilIdle;
using user_test::Expected;
using user_test::kWParam;

// Checks menus at three levels: items edited and read through the API, menus parsed from resource
// templates, and pop-ups driven by input. Tracking blocks inside TrackPopupMenuEx, so the tests
// post their keys to the owner first and then call Track. What needs an open pop-up is posted as a
// kAct message carrying a function pointer, which OwnerProc runs from within the menu's loop. Such
// steps cannot capture anything and reach the test through the MenuOwner they are given or through
// statics. A test must queue something that ends the menu, or the call does not return.
std::u16string TextOf(HMENU menu, UINT position) {
  // Zeroed, so that a failed query gives an empty string and not garbage.
  WCHAR text[64] = {};
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  info.cch = 64;
  GetMenuItemInfoW(menu, position, TRUE, &info);
  return text;
}

// Looks the item up by position. The structure starts at zero, so a failed query reads like an
// enabled, unchecked item.
UINT StateOf(HMENU menu, UINT position) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  GetMenuItemInfoW(menu, position, TRUE, &info);
  return info.fState;
}

// ---- Building and reading ----

TEST(Menu, ItemsAreInsertedByPositionOrBeforeACommand) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"Ten"));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 30, u"Thirty"));
  // The ids go from 10, 30 to 10, 20, 30. The next call names command 10 and puts 5 in front of
  // it, giving 5, 10, 20, 30, and the separator goes to the end with id 0.
  ASSERT_TRUE(InsertMenuW(menu, 1, MF_BYPOSITION | MF_STRING, 20, u"Twenty"));
  ASSERT_TRUE(InsertMenuW(menu, 10, MF_BYCOMMAND | MF_STRING, 5, u"Five"));
  ASSERT_TRUE(InsertMenuW(menu, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));  // past the end: appended
  // A position past the end appends, but a command that is not found is an error and inserts
  // nothing.
  EXPECT_FALSE(InsertMenuW(menu, 77, MF_BYCOMMAND | MF_STRING, 6, u"Nowhere"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
  ASSERT_EQ(GetMenuItemCount(menu), 5);
  std::vector<UINT> ids;
  for (int i = 0; i < 5; ++i)
    ids.push_back(GetMenuItemID(menu, i));
  EXPECT_EQ(ids, (std::vector<UINT>{5, 10, 20, 30, 0}));
  EXPECT_EQ(TextOf(menu, 2), u"Twenty");
  EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  DestroyMenu(menu);
}

TEST(Menu, StatesAnswerTheirPreviousValue) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"One");
  AppendMenuW(menu, MF_STRING | MF_GRAYED | MF_CHECKED, 2, u"Two");
  // Both disabling flags come back although the item was made with MF_GRAYED alone. The call
  // enables it and the next one greys it again, answering MF_ENABLED.
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_ENABLED), DWORD(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_GRAYED), DWORD(MF_ENABLED));
  // Here 1 is a position, so it means item Two, not the item with id 1.
  EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYPOSITION | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 0, MF_BYPOSITION | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(StateOf(menu, 0), UINT(MFS_CHECKED));
  EXPECT_EQ(StateOf(menu, 1), UINT(MFS_GRAYED));
  // A missing item answers -1, which cannot be mistaken for a previous state; 0 would mean enabled
  // or unchecked.
  EXPECT_EQ(EnableMenuItem(menu, 9, MF_BYCOMMAND), DWORD(-1));
  EXPECT_EQ(CheckMenuItem(menu, 9, MF_BYPOSITION), DWORD(-1));
  DestroyMenu(menu);
}

TEST(Menu, RadioItemsCheckOneOfARange) {
  HMENU menu = CreatePopupMenu();
  // All four start checked, so the test shows which checks the call removes: 1 and 3 lose theirs,
  // 2 keeps it, and 4 is left alone.
  for (UINT id = 1; id <= 4; ++id)
    AppendMenuW(menu, MF_STRING | MF_CHECKED, id, u"x");
  ASSERT_TRUE(CheckMenuRadioItem(menu, 1, 3, 2, MF_BYCOMMAND));
  std::vector<UINT> checked;
  for (UINT position = 0; position < 4; ++position)
    checked.push_back(StateOf(menu, position) & MFS_CHECKED);
  EXPECT_EQ(checked, (std::vector<UINT>{0, MFS_CHECKED, 0, MFS_CHECKED}));  // 4 lies outside the range
  EXPECT_TRUE(GetMenuState(menu, 2, MF_BYCOMMAND) & MFT_RADIOCHECK);
  // The item to check has to exist; 9 is neither in the range nor in the menu.
  EXPECT_FALSE(CheckMenuRadioItem(menu, 1, 3, 9, MF_BYCOMMAND));
  DestroyMenu(menu);
}

TEST(Menu, ModifyReplacesAnItemAndDropsItsSubMenu) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  // With MF_POPUP the id argument carries the sub-menu's handle, and the menu becomes its owner.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");
  ASSERT_TRUE(ModifyMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 7, u"Seven"));
  // Replacing the item destroyed the sub-menu, so the test does not destroy it itself.
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
  EXPECT_EQ(TextOf(menu, 0), u"Seven");
  DestroyMenu(menu);
}

TEST(Menu, DeleteDestroysTheSubMenuRemoveKeepsIt) {
  HMENU menu = CreatePopupMenu();
  HMENU deleted = CreatePopupMenu();
  HMENU removed = CreatePopupMenu();
  AppendMenuW(removed, MF_STRING, 42, u"Deep");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(deleted), u"A");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(removed), u"B");
  // An item that opens a sub-menu has no command id and answers -1.
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(-1));
  EXPECT_EQ(GetSubMenu(menu, 1), removed);
  // For a sub-menu the high byte of the low word counts its items: one item, Deep, gives 1 << 8.
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), UINT(MF_POPUP | (1 << 8)));
  // A command is found in sub-menus too.
  EXPECT_EQ(CheckMenuItem(menu, 42, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
  ASSERT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(deleted));
  // The deletion moved B from position 1 to 0.
  ASSERT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(removed));
  EXPECT_EQ(GetMenuItemCount(menu), 0);
  DestroyMenu(menu);
  // Removing the item ended the menu's ownership, so this handle has to be destroyed separately.
  DestroyMenu(removed);
}

TEST(Menu, ItemInfoCopiesTextWithinTheBufferOrTellsItsLength) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 3, u"Properties");
  AppendMenuW(menu, MF_OWNERDRAW, 4, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(0xBEEF)));
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_ID | MIIM_DATA;
  // Without a buffer the call reports the length in cch, not counting the terminator: 10 for
  // Properties.
  info.dwTypeData = nullptr;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_EQ(info.cch, 10u);
  WCHAR text[5];
  info.dwTypeData = text;
  // On input cch counts the terminator, so 5 leaves room for four characters. On return it is the
  // number copied, 4.
  info.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_EQ(std::u16string(text), u"Prop");
  EXPECT_EQ(info.cch, 4u);
  EXPECT_EQ(info.wID, 3u);
  // FALSE makes 4 a command id; the owner-drawn item is at position 1. The value passed in the
  // text argument when it was appended comes back as its data.
  ASSERT_TRUE(GetMenuItemInfoW(menu, 4, FALSE, &info));
  EXPECT_EQ(info.fType & MFT_OWNERDRAW, UINT(MFT_OWNERDRAW));
  EXPECT_EQ(info.dwItemData, 0xBEEFu);
  // The size identifies the structure, and a wrong one makes the call fail.
  info.cbSize = 8;
  EXPECT_FALSE(GetMenuItemInfoW(menu, 0, TRUE, &info));
  EXPECT_FALSE(GetMenuItemInfoW(menu, 5, TRUE, &info));
  DestroyMenu(menu);
}

TEST(Menu, DestroyedOrMadeUpHandlesAreRefused) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(DestroyMenu(menu));
  // The handle's value is still there but no longer names a menu, so each use has to fail cleanly,
  // a second DestroyMenu included.
  EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  EXPECT_EQ(GetMenuItemCount(reinterpret_cast<HMENU>(0x1234)), -1);
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(nullptr));
}

// ---- Templates ----

class MenuResources : public testing::Test {
 protected:
  void SetUp() override {
    m_resources = testing_support::LoadUiResources();
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can rely
    // on the module.
    ASSERT_NE(m_resources, nullptr);
  }
  HMODULE m_resources = nullptr;
};

TEST_F(MenuResources, LoadsTheTemplatesItemsFlagsAndSubMenus) {
  HMENU menu = LoadMenuW(m_resources, MAKEINTRESOURCEW(IDM_POPUP));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  // The template's top level is a single item, and the menu that would be shown is its sub-menu.
  HMENU main = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(main), 6);
  EXPECT_EQ(TextOf(main, 1), u"Save\tCtrl+S");
  EXPECT_EQ(StateOf(main, 1), UINT(MFS_CHECKED));
  EXPECT_TRUE(GetMenuState(main, 2, MF_BYPOSITION) & MF_SEPARATOR);
  HMENU more = GetSubMenu(main, 3);
  ASSERT_EQ(GetMenuItemCount(more), 2);
  EXPECT_EQ(StateOf(more, 1), UINT(MFS_GRAYED));
  EXPECT_EQ(GetMenuItemID(main, 5), UINT(IDM_EXIT));
  DestroyMenu(menu);
  // Destroying the root takes the nested menus with it, two levels down here.
  EXPECT_FALSE(IsMenu(more));
}

TEST_F(MenuResources, ReaderRefusesEveryCutOfATemplate) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(platform::FindModuleResource(m_resources, RT_MENU, MAKEINTRESOURCEW(IDM_POPUP), &data, &size));
  std::vector<platform::MenuTemplateItem> items;
  // The whole template has to parse first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(platform::ParseMenuTemplate(data, size, &items));
  for (DWORD cut = 0; cut < size; ++cut) {
    // Copies just the bytes before the cut, so reading on past the given size does not find the
    // rest of the template. The cuts run from 0, an empty template, to one byte short of the
    // whole.
    std::vector<unsigned char> bytes(data, data + cut);
    EXPECT_FALSE(platform::ParseMenuTemplate(bytes.data(), cut, &items)) << "cut at " << cut;
  }
}

// ---- Tracking ----

constexpr UINT kAct = WM_APP + 3;

// The owner of the tracked menus: logs what it gets; kAct runs a step
// inside the menu's loop.
class MenuOwner : public testing::Test {
 public:
  using Step = void (*)(MenuOwner*);

  // Public because the steps get a plain MenuOwner pointer, and a test class derived from it may
  // not reach protected members through that.
  HWND m_owner = nullptr;
  HMENU m_menu = nullptr;
  HMENU m_sub = nullptr;

 protected:
  void SetUp() override {
    // Takes what an earlier test left in the queue before this one starts posting.
    PumpUntilIdle();
    s_self = this;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.lpszClassName = u"MenuOwner";
    RegisterClassW(&windowClass);
    // m_owner is still null while the window is being created, so OwnerProc leaves the creation
    // messages out of the log.
    m_owner = CreateWindowExW(0, u"MenuOwner", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              nullptr, nullptr, nullptr, nullptr);
    m_menu = CreatePopupMenu();
    // The positions are One 0, Grey 1, separator 2, Sub 3 and Five 4. The key paths and the row
    // arithmetic below depend on this order.
    AppendMenuW(m_menu, MF_STRING, 1, u"One");
    AppendMenuW(m_menu, MF_STRING | MF_GRAYED, 2, u"Grey");
    AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr);
    m_sub = CreatePopupMenu();
    AppendMenuW(m_sub, MF_STRING, 31, u"Deep");
    AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_sub), u"Sub");
    AppendMenuW(m_menu, MF_STRING, 5, u"Five");
  }

  void TearDown() override {
    // Takes the sub-menu along, as it hangs in m_menu. The window goes before its class, since a
    // class with living windows cannot be unregistered, and s_self stays set until no more
    // messages can come.
    DestroyMenu(m_menu);
    DestroyWindow(m_owner);
    PumpUntilIdle();
    UnregisterClassW(u"MenuOwner", nullptr);
    s_self = nullptr;
  }

  static LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_self && window == s_self->m_owner) {
      s_self->m_log.Add(window, message, wParam, lParam);
      // lParam is the address of a captureless function, called here while TrackPopupMenuEx is
      // still running further up the stack.
      if (message == kAct)
        reinterpret_cast<Step>(lParam)(s_self);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  void Keys(std::initializer_list<WPARAM> keys) {
    // Posted and not sent: the keys wait in the queue until the menu's loop takes them, in this
    // order.
    for (WPARAM key : keys)
      PostMessageW(m_owner, WM_KEYDOWN, key, 1);
  }

  // Escapes queued last end a menu driven by keys even when the test's
  // keys do not.
  enum class Ending { Escapes, AsQueued };
  // Blocks until the menu closes. The Escapes go behind whatever the test has queued, and those
  // the menu does not need stay in the queue for a later pump. With AsQueued the test's own input
  // has to close the menu. With TPM_RETURNCMD the result is the chosen id, or 0 when cancelled.
  UINT Track(UINT flags = TPM_RETURNCMD, Ending ending = Ending::Escapes) {
    if (ending == Ending::Escapes)
      Keys({VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
    return static_cast<UINT>(TrackPopupMenuEx(m_menu, flags, 10, 10, m_owner, nullptr));
  }

  // The first pop-up and the height of its text rows: One, Grey, separator,
  // Sub, Five between two frame lines.
  static HWND Popup(int* rowHeight) {
    HWND popup = FindWindowW(u"MenuPopup", nullptr);
    RECT client;
    GetClientRect(popup, &client);
    // Used as the unit for the frame lines, one each, and the separator, seven. With a density of
    // 1 and a client height of 89, the four text rows are (89 - 2 - 7) / 4 = 20 high.
    int density = GetSystemMetrics(SM_CXBORDER);
    *rowHeight = (client.bottom - 2 * density - 7 * density) / 4;
    return popup;
  }

  user_test::MessageLog m_log;
  // The window procedure is static and has no object, so it finds the running fixture here. It
  // works because one test runs at a time.
  static inline MenuOwner* s_self = nullptr;
};

struct KeyPath {
  const char* name;
  std::vector<WPARAM> keys;
  // The id Track returns; 0 means the menu closed without a choice.
  UINT chosen;
};

class MenuKeys : public MenuOwner, public testing::WithParamInterface<KeyPath> {};

TEST_P(MenuKeys, ChooseOrCancel) {
  for (WPARAM key : GetParam().keys)
    PostMessageW(m_owner, WM_KEYDOWN, key, 1);
  EXPECT_EQ(Track(), GetParam().chosen);
  // No pop-up window may remain, however the menu ended.
  EXPECT_EQ(FindWindowW(u"MenuPopup", nullptr), nullptr);
}

// From no selection, Down goes to the first item and Up to the last. Four Downs pass One, Grey,
// Sub and Five, so grey items take the selection and just the separator is skipped. Enter on Grey
// does nothing, and the Escapes from Track then give 0. Right also selects the first item of the
// sub-menu, so Enter chooses 31 at once.
INSTANTIATE_TEST_SUITE_P(
    Paths, MenuKeys,
    testing::Values(KeyPath{"DownEnterChoosesTheFirst", {VK_DOWN, VK_RETURN}, 1},
                    KeyPath{"UpGoesRoundToTheLast", {VK_UP, VK_RETURN}, 5},
                    KeyPath{"SeparatorsAreSkipped", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, 5},
                    KeyPath{"GreyItemsCannotBeChosen", {VK_DOWN, VK_DOWN, VK_RETURN}, 0},
                    KeyPath{"RightOpensTheSubMenu", {VK_UP, VK_UP, VK_RIGHT, VK_RETURN}, 31},
                    KeyPath{"EscapeClosesTheSubMenuFirst",
                            {VK_UP, VK_UP, VK_RIGHT, VK_ESCAPE, VK_UP, VK_UP, VK_RETURN}, 1},
                    KeyPath{"ASoftKeyCancels", {VK_DOWN, VK_TSOFT1}, 0}),
    [](const testing::TestParamInfo<KeyPath>& info) { return info.param.name; });

TEST_F(MenuOwner, TheOwnerPreparesEachPopUpBeforeItOpens) {
  Keys({VK_UP, VK_UP, VK_RIGHT});
  EXPECT_EQ(Track(), 0u);
  m_log.KeepOnly({WM_INITMENUPOPUP});
  // The main menu is announced first, the sub-menu only when Right opens it. The sub-menu's lParam
  // has its position in the parent, 3, and FALSE because it is not a window menu.
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_owner, WM_INITMENUPOPUP, kWParam,
                                                reinterpret_cast<WPARAM>(m_menu), 0},
                                               {m_owner, WM_INITMENUPOPUP, kWParam | user_test::kLParam,
                                                reinterpret_cast<WPARAM>(m_sub), MAKELPARAM(3, FALSE)}});
}

TEST_F(MenuOwner, WithoutReturnCmdTheChoiceIsPostedAsACommand) {
  Keys({VK_DOWN, VK_RETURN});
  // Without TPM_RETURNCMD the result tells success, not the id. The command is posted, so it
  // reaches the log only after the pump below.
  EXPECT_EQ(Track(0), UINT(TRUE));
  PumpUntilIdle();
  m_log.KeepOnly({WM_COMMAND});
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_owner, WM_COMMAND, kWParam, 1, 0}});
}

TEST_F(MenuOwner, ATapChoosesTheItemUnderTheStylus) {
  // The pop-up does not exist before tracking starts, so its window is looked up from inside the
  // loop. The plus sign turns the lambda into the plain function pointer that fits in lParam.
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner*) {
                 int row = 0;
                 HWND popup = Popup(&row);
                 int density = GetSystemMetrics(SM_CXBORDER);
                 // The middle of Five: a frame line, three text rows, the separator and half a
                 // row. With a density of 1 and rows of 20 this is 1 + 60 + 7 + 10 = 78, inside
                 // the row from 68 to 88.
                 LPARAM five = MAKELPARAM(5 * density, density + 3 * row + 7 * density + row / 2);
                 PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, five);
                 PostMessageW(popup, WM_LBUTTONUP, 0, five);
               }));
  EXPECT_EQ(Track(TPM_RETURNCMD, Ending::AsQueued), 5u);
}

// A sub-menu as wide as the screen covers the item that opens it. The tap
// that opened it chooses nothing in it; a stylus dragged on from that tap
// still chooses where it is lifted.
struct CoveringCase {
  const char* name;
  int moveRows;  // rows the stylus moves down before it is lifted
  UINT chosen;
};

class CoveringSubMenu : public MenuOwner, public testing::WithParamInterface<CoveringCase> {
 protected:
  // Static because the step below cannot capture the test's parameter.
  static inline int s_moveRows = 0;
};

TEST_P(CoveringSubMenu, NeverTakesTheTapThatOpenedIt) {
  HMENU wide = CreatePopupMenu();
  AppendMenuW(wide, MF_STRING, 31, u"Deep down below the stylus, across the whole screen");
  AppendMenuW(wide, MF_STRING, 32, u"Deeper");
  // Destroys the fixture's m_sub, whose handle is not used again in this test. The wide menu takes
  // its place at position 3, so the row arithmetic still holds, and it is destroyed with m_menu.
  DeleteMenu(m_menu, 3, MF_BYPOSITION);
  InsertMenuW(m_menu, 3, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(wide), u"Sub");
  s_moveRows = GetParam().moveRows;
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                 int row = 0;
                 HWND popup = Popup(&row);
                 const int density = GetSystemMetrics(SM_CXBORDER);
                 const int x = 5 * density;
                 // One row above the middle of Five: 78 - 20 = 58 with the numbers used before,
                 // inside Sub's row from 48 to 68.
                 const int y = density + 3 * row + 7 * density + row / 2 - row;  // Sub
                 PostMessageW(popup, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
                 const int lifted = y + s_moveRows * row;
                 if (s_moveRows)
                   PostMessageW(popup, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, lifted));
                 // The lift goes to the first pop-up's window, though the sub-menu now covers that
                 // point. The menu has to find the item from the position, not from the window the
                 // message names.
                 PostMessageW(popup, WM_LBUTTONUP, 0, MAKELPARAM(x, lifted));
                 // Close the menu when the lift chose nothing; after a choice they are left over
                 // in the queue.
                 for (int i = 0; i < 3; ++i)
                   PostMessageW(self->m_owner, WM_KEYDOWN, VK_ESCAPE, 1);
               }));
  EXPECT_EQ(Track(TPM_RETURNCMD, Ending::AsQueued), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Stylus, CoveringSubMenu,
                         testing::Values(CoveringCase{"LiftedWhereItWentDown", 0, 0u},
                                         CoveringCase{"DraggedOnToAnItem", 1, 32u}),
                         [](const testing::TestParamInfo<CoveringCase>& info) { return info.param.name; });

// The open pop-ups, oldest first (the newest is on top).
std::vector<RECT> PopupBoxes(HWND owner) {
  std::vector<RECT> boxes;
  for (HWND window = GetWindow(owner, GW_HWNDFIRST); window; window = GetWindow(window, GW_HWNDNEXT)) {
    WCHAR className[32] = {};
    GetClassNameW(window, className, 32);
    RECT box;
    // The walk starts at the top of the stack, where the newest pop-up is, so inserting at the
    // front turns the order round to oldest first.
    if (std::u16string(className) == u"MenuPopup" && IsWindowVisible(window) && GetWindowRect(window, &box))
      boxes.insert(boxes.begin(), box);
  }
  return boxes;
}

// Opened from a soft-key bar at the bottom: a tall sub-menu stays above the
// bar too, and a third level over the first menu covers its edge, so that
// none of the first menu's arrows shows beside it.
TEST_F(MenuOwner, SubMenusKeepClearOfTheBarAndCoverOlderMenusEdges) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  // A wide first menu with its right side at the screen's edge leaves little room beside it, so
  // the deeper levels have to overlap it.
  ModifyMenuW(m_menu, 0, MF_BYPOSITION | MF_STRING, 1, u"One, named long enough to be wide");
  for (int i = 0; i < 12; ++i)
    AppendMenuW(m_sub, MF_STRING, 40 + i, u"Row");
  HMENU deeper = CreatePopupMenu();
  AppendMenuW(deeper, MF_STRING, 60, u"Deepest of them all");
  AppendMenuW(m_sub, MF_POPUP, reinterpret_cast<UINT_PTR>(deeper), u"Deeper");
  // Static so that the captureless steps can fill it, and cleared because it would otherwise keep
  // its content when the test is repeated in one process.
  static std::vector<std::vector<RECT>> s_seen;
  s_seen.clear();
  // Each step posts keys and then the next step behind them, so a snapshot is taken only after
  // those keys are handled. Up, Up, Right opens Sub and the last Up wraps round to Deeper. The
  // first snapshot sees two pop-ups, and after the next Right the second sees three.
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                 for (WPARAM key : {VK_UP, VK_UP, VK_RIGHT, VK_UP})
                   PostMessageW(self->m_owner, WM_KEYDOWN, key, 1);
                 PostMessageW(self->m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                   s_seen.push_back(PopupBoxes(self->m_owner));
                   PostMessageW(self->m_owner, WM_KEYDOWN, VK_RIGHT, 1);
                   PostMessageW(self->m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                     s_seen.push_back(PopupBoxes(self->m_owner));
                     for (int i = 0; i < 3; ++i)
                       PostMessageW(self->m_owner, WM_KEYDOWN, VK_ESCAPE, 1);
                   }));
                 }));
               }));
  // The bottom tenth of the screen: with a height of 320 the bar starts at 320 - 32 = 288.
  const RECT bar{0, height - height / 10, width, height};
  TPMPARAMS keepClear{sizeof(TPMPARAMS), bar};
  // Anchors the menu's bottom right corner at the right end of the bar's top edge. The result is 0
  // because the three Escapes close the three levels without a choice.
  EXPECT_EQ(TrackPopupMenuEx(m_menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTALIGN, width, bar.top, m_owner,
                             &keepClear),
            0);
  // Fatal, as the lines below index into the snapshots.
  ASSERT_EQ(s_seen.size(), 2u);
  ASSERT_EQ(s_seen[0].size(), 2u);
  EXPECT_LE(s_seen[0][1].bottom, bar.top) << "the sub-menu runs over the bar";
  ASSERT_EQ(s_seen[1].size(), 3u);
  const RECT first = s_seen[1][0];
  const RECT third = s_seen[1][2];
  // Right and bottom are exclusive, so boxes that merely touch do not count as overlapping.
  const bool overlaps = first.top < third.bottom && third.top < first.bottom && first.left < third.right &&
                        third.left < first.right;
  if (overlaps)
    EXPECT_FALSE(first.right > third.right && third.right < width) << "the first menu's arrows show on the right";
}

// A sub-menu with room on neither side of its parent keeps to the side
// with more room, against the screen's edge: it covers as little of its
// parent as it can, not all of it.
TEST_F(MenuOwner, ASubMenuWithoutRoomOnEitherSideKeepsToTheWiderSide) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  ModifyMenuW(m_menu, 0, MF_BYPOSITION | MF_STRING, 1, u"One, a bit wider");
  ModifyMenuW(m_sub, 0, MF_BYPOSITION | MF_STRING, 31, u"Deep, named longer");
  // Shared with the steps in the same way as in the test before; a single snapshot of two pop-ups
  // is enough here.
  static std::vector<RECT> s_seen;
  s_seen.clear();
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                 for (WPARAM key : {VK_UP, VK_UP, VK_RIGHT})
                   PostMessageW(self->m_owner, WM_KEYDOWN, key, 1);
                 PostMessageW(self->m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                   s_seen = PopupBoxes(self->m_owner);
                   for (int i = 0; i < 3; ++i)
                     PostMessageW(self->m_owner, WM_KEYDOWN, VK_ESCAPE, 1);
                 }));
               }));
  EXPECT_EQ(TrackPopupMenuEx(m_menu, TPM_RETURNCMD, 0, 10, m_owner, nullptr), 0);
  ASSERT_EQ(s_seen.size(), 2u);
  const RECT parent = s_seen[0];
  const RECT sub = s_seen[1];
  // These three check the setup, not the result: the texts have to make the sub-menu wider than
  // either gap and narrower than the screen. On a screen 240 wide, a parent from 0 to 130 and a
  // sub-menu of 150 would do, and the sub-menu would then lie from 90 to 240.
  ASSERT_GT(sub.right - sub.left, width - parent.right) << "the sub-menu fits right of its parent";
  ASSERT_GT(sub.right - sub.left, parent.left) << "the sub-menu fits left of its parent";
  ASSERT_LT(sub.right - sub.left, width) << "the sub-menu is as wide as the screen";
  EXPECT_EQ(sub.right, width) << "the sub-menu covers its parent from the left";
}

TEST_F(MenuOwner, ATapOutsideCancels) {
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                 // The press alone cancels, with no lift needed. It goes to the owner's window, at
                 // a point away from the menu opened at 10,10.
                 PostMessageW(self->m_owner, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 300));
               }));
  EXPECT_EQ(Track(TPM_RETURNCMD, Ending::AsQueued), 0u);
}

TEST_F(MenuOwner, EndMenuCancelsAndOneMenuAtATime) {
  PostMessageW(m_owner, kAct, 0, reinterpret_cast<LPARAM>(+[](MenuOwner* self) {
                 // Runs while the first menu is open, so the second call has to fail at once and
                 // must not start a loop of its own.
                 EXPECT_FALSE(TrackPopupMenuEx(self->m_sub, TPM_RETURNCMD, 0, 0, self->m_owner, nullptr));
                 EXPECT_TRUE(EndMenu());
               }));
  EXPECT_EQ(Track(TPM_RETURNCMD, Ending::AsQueued), 0u);
  // With no menu open there is nothing to end.
  EXPECT_FALSE(EndMenu());
}

TEST_F(MenuOwner, AQuitEndsTheMenuAndStaysForTheProgramsLoop) {
  PostQuitMessage(3);
  // No Escapes here: they could close the menu before the quit is noticed, and the test would pass
  // for the wrong reason.
  EXPECT_EQ(Track(TPM_RETURNCMD, Ending::AsQueued), 0u);
  MSG msg;
  // Has to be the first message found. Taking it out also keeps the quit from ending the loop of a
  // later test.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
}

// Filled in by OwnerDrawProc through the window's user data and read by the test once tracking has
// ended.
struct OwnerDraw {
  UINT measured = 0;
  UINT drawn = 0;
  ULONG_PTR data = 0;
  HWND item = nullptr;
};

LRESULT CALLBACK OwnerDrawProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until the test stores the pointer after creating the window. That is harmless, as only
  // the two owner-draw messages use it and they come later, with the menu.
  OwnerDraw* seen = reinterpret_cast<OwnerDraw*>(GetWindowLongW(window, GWL_USERDATA));
  if (message == WM_MEASUREITEM) {
    MEASUREITEMSTRUCT* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    measure->itemWidth = 50;
    measure->itemHeight = 30;
    seen->measured = measure->itemID;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    seen->drawn = draw->itemID;
    seen->data = draw->itemData;
    seen->item = draw->hwndItem;
    // The row must have the height that was answered to WM_MEASUREITEM.
    EXPECT_EQ(draw->rcItem.bottom - draw->rcItem.top, 30);
    // Ends the menu once the item has been drawn. The test queues no keys, so without this
    // tracking would not return.
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1);
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(MenuOwnerDraw, OwnerMeasuresAndDrawsItsItems) {
  OwnerDraw seen;
  WNDCLASSW ownerClass = {};
  ownerClass.lpfnWndProc = OwnerDrawProc;
  ownerClass.lpszClassName = u"OwnerDraws";
  ASSERT_NE(RegisterClassW(&ownerClass), 0);
  HWND owner = CreateWindowExW(0, u"OwnerDraws", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // seen lives on the test's stack, so the window that points to it is destroyed before the
  // function ends.
  SetWindowLongW(owner, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  HMENU menu = CreatePopupMenu();
  // For an owner-drawn item the text argument is not a string but a value handed back as itemData.
  AppendMenuW(menu, MF_OWNERDRAW, 17, reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(0xC0FFEE)));
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner, nullptr), 0);
  EXPECT_EQ(seen.measured, 17u);
  EXPECT_EQ(seen.drawn, 17u);
  EXPECT_EQ(seen.data, 0xC0FFEEu);
  // For menus hwndItem holds the menu's handle, not a window.
  EXPECT_EQ(seen.item, reinterpret_cast<HWND>(menu));
  DestroyMenu(menu);
  DestroyWindow(owner);
  UnregisterClassW(u"OwnerDraws", nullptr);
}

}  // namespace
