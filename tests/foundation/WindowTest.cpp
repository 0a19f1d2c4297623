// The window framework's base: binding objects to windows, routing their
// messages, unbinding after WM_DESTROY, and menus updated from command
// states.

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/PopupMenu.h"
#include "foundation/Window.h"
#include "platform/user/MessageLog.h"
#include "support/ScreenSupport.h"

#include <map>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kFrameworkClass[] = u"FrameworkWindow";

// Records the hooks it is called through, in order, and lets a test steer the answers:
// createResult decides whether creation goes on, states what becomes of a menu command.
class Probe : public Window {
 public:
  void OnDetached() override { calls.push_back("OnDetached"); }
  int OnCreate(CREATESTRUCTW* create) override {
    // The structure is null when the object is attached to an existing window instead of creating
    // one.
    calls.push_back(create ? "OnCreate" : "OnCreate(attach)");
    return createResult;
  }
  void OnCreated(CREATESTRUCTW*) override { calls.push_back("OnCreated"); }
  void OnDestroy() override {
    calls.push_back("OnDestroy");
    Window::OnDestroy();
  }
  // Claims command 5 alone; on an attached window a zero answer sends the message on to the
  // previous procedure.
  BOOL OnCommand(WPARAM wParam, LPARAM) override { return LOWORD(wParam) == 5; }
  BOOL OnNotify(WPARAM, NMHDR* header, LRESULT* result) override {
    // Code 7 is answered with 99 through result; for other codes result stays untouched and 0 says
    // not handled.
    if (header->code != 7)
      return 0;
    *result = 99;
    return 1;
  }
  int GetCommandState(UINT commandId, int*, PopupMenu* menu) override {
    visited.push_back(commandId);
    EXPECT_NE(menu, nullptr);
    auto found = states.find(commandId);
    return found == states.end() ? kCommandStateUnchanged : found->second;
  }
  void Own(HWND child) { m_ownedChild = child; }

  std::vector<std::string> calls;
  int createResult = 0;
  std::map<UINT, int> states;
  std::vector<UINT> visited;
};

// Registers two classes. Windows of FrameworkWindow start on CommonWindowProc, which binds them to
// their object during creation, while Plain has an ordinary procedure that logs, so a test can
// attach to such a window and see what still reaches its old procedure.
class WindowFramework : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::PumpUntilIdle();
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CommonWindowProc;
    windowClass.lpszClassName = kFrameworkClass;
    ASSERT_NE(RegisterClassW(&windowClass), 0);
    // Windows calls LogProc without an object, so the log is reached through a static pointer.
    s_log = &m_log;
    WNDCLASSW logClass = {};
    logClass.lpfnWndProc = LogProc;
    logClass.lpszClassName = u"Plain";
    ASSERT_NE(RegisterClassW(&logClass), 0);
  }
  // A class cannot be unregistered while a window of it exists, so tests have to destroy theirs
  // first. The pointer is cleared because m_log ends with the fixture.
  void TearDown() override {
    testing_support::PumpUntilIdle();
    UnregisterClassW(kFrameworkClass, nullptr);
    UnregisterClassW(u"Plain", nullptr);
    s_log = nullptr;
  }

  static LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_log)
      s_log->Add(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
  }

  user_test::MessageLog m_log;
  static inline user_test::MessageLog* s_log = nullptr;
};

TEST_F(WindowFramework, CreateBindsTheObjectThroughWmCreate) {
  Probe probe;
  ASSERT_TRUE(probe.Create(kFrameworkClass, WS_POPUP, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetWindowLongW(probe.Handle(), GWL_USERDATA), reinterpret_cast<LONG_PTR>(&probe));
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnCreate", "OnCreated"}));
  RECT place;
  GetWindowRect(probe.Handle(), &place);
  EXPECT_EQ(place.right - place.left, GetSystemMetrics(SM_CXSCREEN));  // no rectangle: the default size

  // Created without a parent, so Windows would not destroy it along with the probe; it goes
  // because the probe holds it in m_ownedChild.
  HWND child = CreateWindowExW(0, u"Plain", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  probe.Own(child);
  HWND window = probe.Handle();
  DestroyWindow(window);
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnCreate", "OnCreated", "OnDestroy", "OnDetached"}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(probe.Handle(), nullptr);
}

// An OnCreate that answers -1 stops the creation: OnCreated is left out, but OnDestroy and
// OnDetached still run, so cleanup there has to cope with a window that was never fully set up.
TEST_F(WindowFramework, ARefusedCreationLeavesNoWindow) {
  Probe probe;
  probe.createResult = -1;
  EXPECT_FALSE(probe.Create(kFrameworkClass, WS_POPUP, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnCreate", "OnDestroy", "OnDetached"}));
  EXPECT_EQ(FindWindowW(kFrameworkClass, nullptr), nullptr);
}

TEST_F(WindowFramework, AttachSubclassesAndDetachGivesTheProcedureBack) {
  HWND plain = CreateWindowExW(0, u"Plain", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  Probe probe;
  ASSERT_TRUE(probe.Attach(plain));
  // Attaching calls OnCreate but not OnCreated.
  EXPECT_EQ(probe.calls, (std::vector<std::string>{"OnCreate(attach)"}));
  EXPECT_EQ(GetWindowLongW(plain, GWL_WNDPROC), reinterpret_cast<LONG_PTR>(CommonWindowProc));
  // Drops the messages from creation, so that the log holds just what gets past the object:
  // command 6 but not 5.
  m_log.Clear();
  EXPECT_EQ(SendMessageW(plain, WM_COMMAND, 5, 0), 1);  // handled by the object
  EXPECT_EQ(SendMessageW(plain, WM_COMMAND, 6, 0), 0);  // left to the old procedure
  m_log.KeepOnly({WM_COMMAND});
  EXPECT_SEQUENCE(m_log, std::vector<user_test::Expected>{{plain, WM_COMMAND, user_test::kWParam, 6, 0}});
  m_log.Clear();
  DestroyWindow(plain);
  m_log.KeepOnly({WM_DESTROY});
  EXPECT_SEQUENCE(m_log, std::vector<user_test::Expected>{{plain, WM_DESTROY, 0, 0, 0}});
  EXPECT_EQ(probe.calls.back(), "OnDetached");

  EXPECT_FALSE(probe.Attach(nullptr));
  HWND refused = CreateWindowExW(0, u"Plain", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  Probe refusing;
  // A refused attach also destroys the window, although it existed before the object was tied to
  // it.
  refusing.createResult = -1;
  EXPECT_FALSE(refusing.Attach(refused));
  EXPECT_FALSE(IsWindow(refused));
}

TEST_F(WindowFramework, NotifyAnswersTheResultWordWhenHandled) {
  Probe probe;
  ASSERT_TRUE(probe.Create(kFrameworkClass, WS_POPUP, nullptr, nullptr, nullptr, 0));
  NMHDR handled{nullptr, 1, 7};
  NMHDR other{nullptr, 1, 8};
  EXPECT_EQ(SendMessageW(probe.Handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&handled)), 99);
  EXPECT_EQ(SendMessageW(probe.Handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&other)), 0);
  DestroyWindow(probe.Handle());
}

TEST_F(WindowFramework, DerivedFontsGrowByBorderWidths) {
  Probe probe;
  ASSERT_TRUE(probe.Create(kFrameworkClass, WS_POPUP, nullptr, nullptr, nullptr, 0));
  LOGFONTW system = {};
  GetObjectW(GetStockObject(SYSTEM_FONT), sizeof system, &system);
  HFONT font = probe.CreateDerivedFont(TRUE, 3, TRUE);
  LOGFONTW derived = {};
  ASSERT_TRUE(GetObjectW(font, sizeof derived, &derived));
  // With a border of 1 the expected height is the system font's less 2; with a border of 2 it is
  // less 3, from 4 taken off and 1 given back.
  int border = GetSystemMetrics(SM_CXBORDER);
  // Without a font of its own the window starts one step smaller.
  EXPECT_EQ(derived.lfHeight, system.lfHeight - 2 * border + (border > 1 ? 1 : 0));
  EXPECT_EQ(derived.lfWeight, FW_BOLD);
  EXPECT_EQ(derived.lfQuality, CLEARTYPE_COMPAT_QUALITY);
  DeleteObject(font);
  DestroyWindow(probe.Handle());
}

TEST_F(WindowFramework, UpdateMenuAppliesEachCommandsStateAndVisitsSubMenus) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 31, u"Deep");
  AppendMenuW(menu, MF_STRING, 1, u"Enable");
  AppendMenuW(menu, MF_STRING, 2, u"Delete");
  AppendMenuW(menu, MF_STRING | MF_CHECKED, 3, u"Keep");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"Sub");
  AppendMenuW(menu, MF_STRING | MF_GRAYED, 4, u"Grey");
  Probe probe;
  probe.states = {{1, kCommandGray | kCommandCheck}, {2, kCommandDelete}, {3, kCommandUncheck},
                  {31, kCommandCheck}, {4, kCommandEnable | kCommandGray}};
  probe.UpdateMenu(menu);
  // Item 31 comes between 3 and 4, since a submenu is visited where it stands, and 3 is still seen
  // although deleting 2 moved it up. The entry that opens the submenu is not asked about itself.
  EXPECT_EQ(probe.visited, (std::vector<UINT>{1, 2, 3, 31, 4}));
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), UINT(MF_GRAYED | MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 3, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(GetMenuState(menu, 31, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(menu, 4, MF_BYCOMMAND) & MF_GRAYED, 0u);  // enable wins over grey
  // Also destroys sub, which belongs to this menu since it was appended as a popup.
  DestroyMenu(menu);
}

TEST_F(WindowFramework, UpdateMenuLooksAtSixtyThreeItemsAtMost) {
  HMENU menu = CreatePopupMenu();
  for (UINT id = 1; id <= 70; ++id)
    AppendMenuW(menu, MF_STRING, id, u"x");
  Probe probe;
  probe.UpdateMenu(menu);
  // The probe has no states here, so nothing is deleted and the count shows the limit alone: 7 of
  // the 70 items are not asked about.
  EXPECT_EQ(probe.visited.size(), 63u);
  DestroyMenu(menu);
}

}  // namespace
