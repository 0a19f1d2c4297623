// The pen list view's taps, double taps, tap-and-hold and drag selection,
// on a stand-in list view of ten rows of ten pixels, and the selection
// helpers beside it.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "foundation/ListViewEx.h"
#include "foundation/ListViewHelpers.h"
#include "support/ScreenSupport.h"

#include <set>
#include <vector>

namespace {

constexpr int kRows = 10;
constexpr int kRowHeight = 10;
constexpr int kListId = 77;

// What the stand-in list view holds and what reached its own procedure.
struct FakeList {
  UINT states[kRows] = {};
  bool editing = false;
  std::vector<UINT> ownMessages;  // stylus messages that reached the list view itself
};

// A window procedure gets no pointer to the fixture, so SetUp() publishes the list here before a
// window exists and TearDown() clears it once the windows are gone.
FakeList* g_list = nullptr;

LRESULT CALLBACK FakeListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case LVM_HITTEST: {
      LVHITTESTINFO* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
      int row = hit->pt.y / kRowHeight;
      // The test for a negative y is needed because division truncates toward zero: y = -5 would
      // give row 0. Rows cover x from 0 to 99, so y = 25 at x = 5 is row 2 and x = 100 is empty
      // space.
      bool on = hit->pt.y >= 0 && row < kRows && hit->pt.x >= 0 && hit->pt.x < 100;
      hit->flags = on ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      hit->iItem = on ? row : -1;
      return hit->iItem;
    }
    case LVM_GETITEMSTATE:
      return static_cast<INT_PTR>(wParam) < kRows ? (g_list->states[wParam] & lParam) : 0;
    case LVM_SETITEMSTATE: {
      const LVITEMW* item = reinterpret_cast<const LVITEMW*>(lParam);
      for (int i = 0; i < kRows; ++i) {
        // An index of -1 addresses every row, as in the real control. Only the bits in stateMask
        // change, so selecting a row leaves its focus bit alone.
        if (static_cast<int>(wParam) == i || static_cast<int>(wParam) == -1)
          g_list->states[i] = (g_list->states[i] & ~item->stateMask) | (item->state & item->stateMask);
      }
      return TRUE;
    }
    case LVM_GETNEXTITEM:
      // The search begins after the given row, so -1 starts it at row 0. Any lParam other than
      // exactly LVNI_SELECTED looks for the focused row.
      for (int i = static_cast<int>(wParam) + 1; i < kRows; ++i) {
        if (g_list->states[i] & (lParam == LVNI_SELECTED ? LVIS_SELECTED : LVIS_FOCUSED))
          return i;
      }
      return -1;
    // The list's own window stands for the edit control, since a non-null handle is enough to say
    // that a label is being edited.
    case LVM_GETEDITCONTROL: return g_list->editing ? reinterpret_cast<LRESULT>(window) : 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      g_list->ownMessages.push_back(message);
      return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The parent keeps the codes and items of the list's notifications.
struct Notice {
  UINT code;
  int item;
};
std::vector<Notice>* g_notices = nullptr;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // g_notices is null outside a running test, and notifications are then not recorded.
  if (message == WM_NOTIFY && g_notices) {
    const NMLISTVIEW* notice = reinterpret_cast<const NMLISTVIEW*>(lParam);
    g_notices->push_back(Notice{notice->hdr.code, notice->iItem});
    EXPECT_EQ(notice->hdr.idFrom, UINT_PTR(kListId));
    EXPECT_EQ(notice->iSubItem, -1);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class PenList : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::PumpUntilIdle();
    g_list = &m_list;
    g_notices = &m_notices;
    WNDCLASSW list = {};
    // The class has no CS_DBLCLKS style, so the system makes no double clicks for it and the tests
    // send WM_LBUTTONDBLCLK themselves.
    list.lpfnWndProc = FakeListProc;
    list.lpszClassName = u"FakeList";
    RegisterClassW(&list);
    WNDCLASSW parent = {};
    parent.lpfnWndProc = ParentProc;
    parent.lpszClassName = u"ListParent";
    RegisterClassW(&parent);
    m_parent = CreateWindowExW(0, u"ListParent", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                               nullptr, nullptr);
  }
  void TearDown() override {
    // Destroying the parent destroys the list with it. Both must be gone before their classes can
    // be unregistered, and the globals are cleared last because the procedures still run during
    // destruction.
    DestroyWindow(m_parent);
    testing_support::PumpUntilIdle();
    UnregisterClassW(u"FakeList", nullptr);
    UnregisterClassW(u"ListParent", nullptr);
    g_list = nullptr;
    g_notices = nullptr;
  }

  void Attach(DWORD style = 0) {
    // For a child window the menu argument carries the control identifier, which ParentProc checks
    // in each notification.
    HWND list = CreateWindowExW(0, u"FakeList", nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 100, m_parent,
                                reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
    ASSERT_TRUE(m_view.Attach(list));
  }

  // The point is the middle of the row's height, so At(3) is (5, 35). dx shifts it sideways only,
  // which keeps it in the same row.
  static LPARAM At(int row, int dx = 0) { return MAKELPARAM(5 + dx, row * kRowHeight + 5); }

  // A release already queued lets the gesture answer at once.
  void Down(LPARAM point) {
    PostMessageW(m_view.Handle(), WM_LBUTTONUP, 0, point);
    SendMessageW(m_view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
  }
  void MoveTo(LPARAM point) { SendMessageW(m_view.Handle(), WM_MOUSEMOVE, MK_LBUTTON, point); }
  // Moves are sent and bypass the queue, so they can arrive ahead of the button-up that Down()
  // posted. This pump dispatches that button-up if it is still waiting.
  void Release() { testing_support::PumpUntilIdle(); }
  void Tap(int row) {
    Down(At(row));
    Release();
  }

  std::set<int> Selected() const {
    std::set<int> rows;
    for (int i = 0; i < kRows; ++i) {
      if (m_list.states[i] & LVIS_SELECTED)
        rows.insert(i);
    }
    return rows;
  }

  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const Notice& notice : m_notices)
      codes.push_back(notice.code);
    return codes;
  }

  FakeList m_list;
  std::vector<Notice> m_notices;
  HWND m_parent = nullptr;
  ListViewEx m_view;
};

TEST_F(PenList, ATapSelectsOnlyTheItemAndActivatesIt) {
  Attach();
  // Row 7 starts out selected to show that a tap elsewhere deselects it.
  m_list.states[7] = LVIS_SELECTED;
  Tap(3);
  EXPECT_EQ(Selected(), (std::set<int>{3}));
  EXPECT_EQ(m_list.states[3] & LVIS_FOCUSED, UINT(LVIS_FOCUSED));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_EQ(m_notices[0].code, kListActivate);
  EXPECT_EQ(m_notices[0].item, 3);
  EXPECT_TRUE(m_list.ownMessages.empty());  // the list view's own stylus handling does not run
}

TEST_F(PenList, WithoutActivationATapIsATapAndADoubleTapSendsNothingMore) {
  Attach();
  // Without kActivateOnTap the tap is reported as kListTap instead of kListActivate, and the
  // double tap adds no notification.
  m_view.SetBehaviour(0);
  Tap(2);
  SendMessageW(m_view.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(2));
  EXPECT_EQ(Codes(), std::vector<UINT>{kListTap});
  EXPECT_EQ(m_list.ownMessages, std::vector<UINT>{WM_LBUTTONDBLCLK});  // left to the list view
}

TEST_F(PenList, ADoubleTapSendsTapAfterTheActivation) {
  Attach();
  Tap(2);
  // With activation on, the first tap has already reported kListActivate, so kListTap is what
  // marks the second one.
  SendMessageW(m_view.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(2));
  EXPECT_EQ(Codes(), (std::vector<UINT>{kListActivate, kListTap}));
}

TEST_F(PenList, ATapOnEmptySpaceClearsTheSelection) {
  Attach();
  m_list.states[1] = m_list.states[4] = LVIS_SELECTED;
  // The point lies outside the 100 by 100 list, so the hit test answers row -1, which is also the
  // item the notification carries. Sending straight to the window delivers it there regardless of
  // position.
  Down(MAKELPARAM(150, 150));
  Release();
  EXPECT_TRUE(Selected().empty());
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_EQ(m_notices[0].item, -1);
}

TEST_F(PenList, HoldingIsATapAndHoldAndNoTap) {
  Attach();
  SendMessageW(m_view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(4));  // nothing follows: held
  SendMessageW(m_view.Handle(), WM_LBUTTONUP, 0, At(4));
  // A single code is expected: the button-up after a hold must not add a tap.
  EXPECT_EQ(Codes(), std::vector<UINT>{kListTapAndHold});
  EXPECT_EQ(m_notices[0].item, 4);
  EXPECT_EQ(m_list.ownMessages, std::vector<UINT>{WM_LBUTTONUP});  // the release went on to the list view
}

struct MoveCase {
  const char* name;
  int dx;
  bool tap;
};

class PenListMoves : public PenList, public testing::WithParamInterface<MoveCase> {};

TEST_P(PenListMoves, ASmallMoveIsStillATap) {
  Attach();
  Down(At(3));
  // The stylus goes down at x = 5 and stays in row 3, so only the distance decides. Moving to x =
  // 8 or x = 2 still activates, while x = 9 sends nothing at all.
  MoveTo(At(3, GetParam().dx));
  Release();
  EXPECT_EQ(Codes(), GetParam().tap ? std::vector<UINT>{kListActivate} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(Distances, PenListMoves,
                         testing::Values(MoveCase{"ThreePixels", 3, true}, MoveCase{"FourPixels", 4, false},
                                         MoveCase{"ThreeBack", -3, true}),
                         [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST_F(PenList, DraggingSelectsTheRangeFromTheAnchor) {
  Attach();
  m_list.states[9] = LVIS_SELECTED;  // outside every span: deselected by the tap at 5 only
  Down(At(5));
  // Row 5, where the stylus went down, stays the anchor. Moving back from 8 to 6 deselects 7 and 8
  // again, and moving on to 2 turns the range round to 2 to 5.
  MoveTo(At(8));
  EXPECT_EQ(Selected(), (std::set<int>{5, 6, 7, 8}));
  MoveTo(At(6));
  EXPECT_EQ(Selected(), (std::set<int>{5, 6}));
  MoveTo(At(2));
  EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4, 5}));
  Release();
  // A drag changes the selection without reporting a tap or an activation.
  EXPECT_TRUE(Codes().empty());
}

TEST_F(PenList, ASingleSelectionListNeverDrags) {
  // With LVS_SINGLESEL the same move from row 5 to row 8 must leave row 5 as the one selected row.
  Attach(LVS_SINGLESEL);
  Down(At(5));
  MoveTo(At(8));
  Release();
  EXPECT_EQ(Selected(), (std::set<int>{5}));
}

TEST_F(PenList, TogglingTapsKeepTheOthers) {
  Attach();
  // Toggling wins over activation: although kActivateOnTap is set too, neither tap sends a
  // notification. The second tap on row 3 clears that row and leaves row 1 selected.
  m_view.SetBehaviour(kActivateOnTap | kTapToggles);
  m_list.states[1] = LVIS_SELECTED;
  Tap(3);
  EXPECT_EQ(Selected(), (std::set<int>{1, 3}));
  Tap(3);
  EXPECT_EQ(Selected(), (std::set<int>{1}));
  EXPECT_TRUE(Codes().empty());
}

TEST_F(PenList, AnOpenLabelEditTakesTheStylus) {
  Attach();
  // While LVM_GETEDITCONTROL returns a window, the press and the release both go through to the
  // list view's own procedure and no gesture is reported.
  m_list.editing = true;
  Tap(3);
  EXPECT_TRUE(Codes().empty());
  EXPECT_EQ(m_list.ownMessages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(PenList, FocusAndKeysAreToldToTheParent) {
  Attach();
  struct Seen {
    WPARAM command = 0;
    WPARAM key = 0;
  };
  // The procedure below must be a lambda without captures to convert to a function pointer, so
  // what it sees goes into a static. The reset keeps a repeated run from passing on old values.
  static Seen s_seen;
  s_seen = Seen{};
  // This replaces ParentProc for the window, so notifications are no longer recorded from here on.
  SetWindowLongW(m_parent, GWL_WNDPROC,
                 reinterpret_cast<LONG_PTR>(+[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                   if (message == WM_COMMAND)
                     s_seen.command = wParam;
                   if (message == WM_KEYDOWN)
                     s_seen.key = wParam;
                   return DefWindowProcW(window, message, wParam, lParam);
                 }));
  SetFocus(m_view.Handle());
  SendMessageW(m_view.Handle(), WM_KEYDOWN, VK_DOWN, 1);
  // Comparing the whole wParam also requires the notification code in its high word to be 0.
  EXPECT_EQ(s_seen.command, WPARAM(kListId));
  EXPECT_EQ(s_seen.key, WPARAM(VK_DOWN));
}

// ---- The helpers ----

TEST_F(PenList, SelectionHelpers) {
  Attach();
  HWND list = m_view.Handle();
  // A range that runs backwards or starts below row 0 is refused with -1 and selects nothing.
  EXPECT_EQ(SetListSelection(list, 5, 3, LVIS_SELECTED), -1);
  EXPECT_EQ(SetListSelection(list, -1, 3, LVIS_SELECTED), -1);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(SetListSelection(list, 2, 4, LVIS_SELECTED), 0);
  EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4}));
  DeselectOthers(list, 3);
  EXPECT_EQ(Selected(), (std::set<int>{3}));
  EXPECT_EQ(GetSelectedOrFocused(list, -1), 3);
  // Given row 3 itself the answer is -1, as no other row is selected or focused.
  EXPECT_EQ(GetSelectedOrFocused(list, 3), -1);
  // Passing -1 spares no row, so the focused row 6 is then found without any selection.
  DeselectOthers(list, -1);
  m_list.states[6] = LVIS_FOCUSED;
  EXPECT_EQ(GetSelectedOrFocused(list, -1), 6);
}

}  // namespace
