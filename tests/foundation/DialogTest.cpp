// The framework's dialogs: the modal loop and how it ends, the Enter and
// Back keys, layout on size changes, the separator lines and the helpers
// that move and stretch groups of controls.

#include <gtest/gtest.h>
#include <windows.h>

#include <aygshell.h>
#include <commctrl.h>

#include "foundation/Dialog.h"
#include "platform/helpers/uires/UiTest.h"
#include "support/ScreenSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::PumpUntilIdle;

// DoModal does not return until the dialog has ended, so a test can act only from inside: onInit
// runs with the window already there, and what it posts waits for the loop. The counter and the
// saved text can be read after the window is gone.
class TestDialog : public Dialog {
 public:
  TestDialog(UINT resId, HWND parent, HINSTANCE module) : Dialog(resId, parent, module) {}

  BOOL OnInitDialog() override {
    if (onInit)
      onInit(this);
    return Dialog::OnInitDialog();
  }
  void Layout() override {
    ++layouts;
    Dialog::Layout();
  }
  // WM_DESTROY reaches a dialog before its children are destroyed, so the edit box can still be
  // read here. After DoModal there is no window left to ask.
  void OnDestroy() override {
    WCHAR text[32] = {};
    GetDlgItemTextW(m_hwnd, IDC_NAME, text, 32);
    nameAtEnd = text;
    Dialog::OnDestroy();
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Without a handler the timer message goes to the framework like the others.
    if (message == WM_TIMER && onTimer) {
      onTimer(this);
      return 1;
    }
    return Dialog::WindowProc(message, wParam, lParam);
  }

  // The two accessors open inherited members to the tests. The Enter setting has to be made before
  // DoModal, which blocks.
  void SetKeepEnter(UINT keep) { m_keepEnter = keep; }
  HWND Parent() const { return m_parent; }

  std::function<void(TestDialog*)> onInit;
  std::function<void(TestDialog*)> onTimer;
  int layouts = 0;
  std::u16string nameAtEnd;
};

class FrameworkDialog : public testing::Test {
 protected:
  void SetUp() override {
    // Messages left over by an earlier test would otherwise be handled in this test's modal loop.
    PumpUntilIdle();
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
  }
  void TearDown() override { PumpUntilIdle(); }

  void Post(TestDialog* dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    PostMessageW(dialog->Handle(), message, wParam, lParam);
  }

  HMODULE m_resources = nullptr;
};

// ---- How a modal dialog ends ----

struct Ending {
  const char* name;
  std::vector<UINT> posted;  // messages posted to the dialog once it runs (WM_COMMAND: wParam)
  // Runs parallel to posted: the entries at one index make one message, so both lists need the
  // same length.
  std::vector<WPARAM> wParams;
  int result;
};

class ModalEnding : public FrameworkDialog, public testing::WithParamInterface<Ending> {};

TEST_P(ModalEnding, GivesTheResult) {
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  const Ending& ending = GetParam();
  // The reference stays valid because the hook runs within DoModal, while the parameter lives.
  // Posting keeps the order of the list, and nothing is handled until the loop runs.
  dialog.onInit = [&ending](TestDialog* self) {
    for (size_t i = 0; i < ending.posted.size(); ++i)
      PostMessageW(self->Handle(), ending.posted[i], ending.wParams[i], 0);
  };
  EXPECT_EQ(dialog.DoModal(), GetParam().result);
  // The result outlives the window: the handle is already cleared when DoModal returns.
  EXPECT_EQ(dialog.Handle(), nullptr);
}

// The result is not simply the command's id: 702 comes back as IDOK. IDC_NAME must not end the
// loop, or its case would never reach the IDOK posted behind it. WM_CLOSE and WM_HIBERNATE carry
// no id and give IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Endings, ModalEnding,
    testing::Values(Ending{"Ok", {WM_COMMAND}, {IDOK}, IDOK}, Ending{"DoneCountsAsOk", {WM_COMMAND}, {702}, IDOK},
                    Ending{"Cancel", {WM_COMMAND}, {IDCANCEL}, IDCANCEL},
                    Ending{"CloseCommand", {WM_COMMAND}, {IDCLOSE}, IDCLOSE},
                    Ending{"OtherCommandsGoOn", {WM_COMMAND, WM_COMMAND}, {IDC_NAME, IDOK}, IDOK},
                    Ending{"CloseOfTheDialogItselfEndsWithCancel", {WM_CLOSE}, {0}, IDCANCEL},
                    Ending{"LowMemory", {WM_HIBERNATE}, {0}, IDCANCEL}),
    [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST_F(FrameworkDialog, ACloseForTheMainWindowEndsTheDialogFirst) {
  HWND main = CreateWindowExW(0, u"Static", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  TestDialog dialog(IDD_CONTROLS, main, m_resources);
  // The message is addressed to the main window, not the dialog, so the modal loop has to notice
  // it among the messages it fetches. IDCLOSE tells this end from a WM_CLOSE to the dialog itself,
  // which gives IDCANCEL.
  dialog.onInit = [main](TestDialog*) { PostMessageW(main, WM_CLOSE, 0, 0); };
  EXPECT_EQ(dialog.DoModal(), IDCLOSE);
  EXPECT_FALSE(IsWindow(main));          // the main window got its WM_CLOSE too
  EXPECT_EQ(dialog.Parent(), nullptr);   // and is not brought forward
}

TEST_F(FrameworkDialog, AQuitEndsTheDialogAndStaysForTheProgramsLoop) {
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  dialog.onInit = [](TestDialog*) { PostQuitMessage(9); };
  EXPECT_EQ(dialog.DoModal(), -1);
  MSG msg;
  // The modal loop has to leave the quit in the queue with its exit code, or the program's outer
  // loop would run on. Removing it here also keeps it away from the tests that follow.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(FrameworkDialog, EndingDuringCreationKeepsTheResult) {
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  // The dialog ends before its loop has begun, so the result must be kept until DoModal can return
  // it.
  dialog.onInit = [](TestDialog* self) { self->EndDialog(IDOK); };
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(FrameworkDialog, AMissingTemplateAnswersMinusOne) {
  // No dialog template has this number, so creation fails. -1 keeps that apart from the button ids
  // a dialog ends with.
  TestDialog dialog(999, nullptr, m_resources);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.EndDialog(IDOK));  // no window
}

// ---- Enter and Back ----

TEST_F(FrameworkDialog, EnterGoesToTheFocusedControlNotTheDefaultButton) {
  // The cancel posted behind the Enter shows who took the key. With 1 the edit box gets it, the
  // dialog goes on and the cancel ends it; with 0 Enter ends it as IDOK before the cancel is
  // handled.
  for (UINT keep : {1u, 0u}) {
    TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
    dialog.SetKeepEnter(keep);
    dialog.onInit = [](TestDialog* self) {
      HWND name = GetDlgItem(self->Handle(), IDC_NAME);
      PostMessageW(name, WM_KEYDOWN, VK_RETURN, 1);
      PostMessageW(self->Handle(), WM_COMMAND, IDCANCEL, 0);
    };
    EXPECT_EQ(dialog.DoModal(), keep ? IDCANCEL : IDOK) << "keepEnter " << keep;
  }
}

TEST_F(FrameworkDialog, BackDeletesInAnEditBoxAndCancelsElsewhereWhenReleased) {
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  dialog.onInit = [](TestDialog* self) {
    HWND dialogWindow = self->Handle();
    HWND name = GetDlgItem(dialogWindow, IDC_NAME);
    SetDlgItemTextW(dialogWindow, IDC_NAME, u"abc");
    PostMessageW(name, EM_SETSEL, 3, 3);  // after the dialog selected it all on taking the focus
    // WM_HOTKEY carries the modifiers in the low word and the key in the high word; MOD_KEYUP
    // there marks the release, the half of the press that acts.
    LPARAM down = MAKELPARAM(0, VK_TBACK);
    LPARAM up = MAKELPARAM(MOD_KEYUP, VK_TBACK);
    PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, down);  // pressed: nothing
    PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, up);    // released in the edit box: one character
    // Posted so that the focus moves between the two presses; a direct SetFocus would act before
    // any of the queued messages. TRUE says that wParam is a window handle.
    PostMessageW(dialogWindow, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialogWindow, IDC_CHECK)), TRUE);
    PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, down);
    PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, up);    // released elsewhere: cancel
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // One character went from "abc" with the caret behind it. A deletion on the press as well would
  // have left "a".
  EXPECT_EQ(dialog.nameAtEnd, u"ab");
}

TEST_F(FrameworkDialog, BackTakesAnEnteredTextCharacterByCharacterThenLeaves) {
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  dialog.onInit = [](TestDialog* self) {
    HWND dialogWindow = self->Handle();
    SetDlgItemTextW(dialogWindow, IDC_NAME, u"ab");
    PostMessageW(GetDlgItem(dialogWindow, IDC_NAME), EM_SETSEL, 0, -1);  // selected, as a field is entered
    // Two characters and the way out need three presses: "ab", "a", empty, then the cancel.
    for (int press = 0; press < 3; ++press) {
      PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, MAKELPARAM(0, VK_TBACK));
      PostMessageW(dialogWindow, WM_HOTKEY, VK_TBACK, MAKELPARAM(MOD_KEYUP, VK_TBACK));
    }
    SetTimer(dialogWindow, 1, 2000, nullptr);  // a Back that never leaves ends here as OK
  };
  dialog.onTimer = [](TestDialog* self) { self->EndDialog(IDOK); };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.nameAtEnd, u"");
}

// ---- Layout ----

TEST_F(FrameworkDialog, LayoutRunsOnlyWhenTheClientSizeChanged) {
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  // Modeless, so the test keeps control and can send messages and look at the dialog between them.
  ASSERT_TRUE(dialog.CreateModeless());
  HWND window = dialog.Handle();
  RECT client;
  GetClientRect(window, &client);
  LPARAM size = MAKELPARAM(client.right, client.bottom);
  // Both messages repeat the size the dialog already has, and the rotation message changes none
  // either, so together with creation they may cost one layout, not more.
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, size);
  SendMessageW(window, WM_SIZE, SIZE_RESTORED, size);
  SendMessageW(window, WM_SETTINGCHANGE, kRotationReset, 0);
  EXPECT_EQ(dialog.layouts, 1);
  // Minimizing reports a size of 0 by 0, which must not count as a change. The new width set next
  // brings the second layout.
  SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
  SetWindowPos(window, nullptr, 0, 0, client.right + 10, client.bottom, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(dialog.layouts, 2);
  DestroyWindow(window);
}

TEST_F(FrameworkDialog, LayoutStretchesTheSeparatorsUpToTheFirstGap) {
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  ASSERT_TRUE(dialog.CreateModeless());
  HWND window = dialog.Handle();
  // Taken before the explicit Layout, as there is nothing to compare with afterwards.
  RECT before723;
  GetWindowRect(GetDlgItem(window, 723), &before723);
  dialog.Layout();
  // These two come before the gap and are drawn out from the left edge to the screen's full width,
  // one border high. 723 lies behind the gap and must keep its place.
  for (int id : {720, 721}) {
    RECT line;
    GetWindowRect(GetDlgItem(window, id), &line);
    EXPECT_EQ(line.left, 0) << id;
    EXPECT_EQ(line.right, GetSystemMetrics(SM_CXSCREEN)) << id;
    EXPECT_EQ(line.bottom - line.top, GetSystemMetrics(SM_CYBORDER)) << id;
  }
  RECT after723;
  GetWindowRect(GetDlgItem(window, 723), &after723);
  EXPECT_TRUE(EqualRect(&before723, &after723));
  // The separators are drawn in the window frame's colour.
  EXPECT_EQ(SendMessageW(window, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(GetDlgItem(window, 720))),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOWFRAME)));
  DestroyWindow(window);
}

struct Placement {
  const char* name;
  bool stretch;
  // As the cases show, the high hex digit is horizontal and the low one vertical: 1 is the left or
  // top margin, 2 the right or bottom, 3 the centre. A vertical 4 takes the top of the control
  // whose id is in dy. 0 leaves that direction alone.
  UINT mode;
  int dx;
  int dy;
  BOOL moved;
  RECT label;  // where IDC_LABEL ends up, client coordinates
};

class GroupPlacement : public FrameworkDialog, public testing::WithParamInterface<Placement> {};

// IDC_LABEL (15, 130, 75, 146) and IDC_CENTRED (90, 146, 150, 162) in a 240 x
// 195 dialog: the group spans (15, 130, 150, 162).
TEST_P(GroupPlacement, MovesOrStretchesTheGroupAsOneBlock) {
  if (!testing_support::RunsOnScreen(240, 320))
    return;  // positions of the 240-pixel screen, checked in a process of its own
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  ASSERT_TRUE(dialog.CreateModeless());
  // 0 ends the list. 4711 names no control and is skipped, while the two real ones are still
  // placed.
  const int group[] = {IDC_LABEL, IDC_CENTRED, 4711, 0};
  const Placement& placement = GetParam();
  BOOL moved = placement.stretch ? dialog.StretchControls(placement.mode, placement.dx, placement.dy, group)
                                 : dialog.MoveControls(placement.mode, placement.dx, placement.dy, group);
  EXPECT_EQ(moved, placement.moved);
  RECT label;
  GetWindowRect(GetDlgItem(dialog.Handle(), IDC_LABEL), &label);
  // GetWindowRect gives screen coordinates. Mapping two points turns both corners into the
  // dialog's client coordinates, which the table uses.
  MapWindowPoints(nullptr, dialog.Handle(), reinterpret_cast<POINT*>(&label), 2);
  EXPECT_EQ(label.left, placement.label.left);
  EXPECT_EQ(label.top, placement.label.top);
  EXPECT_EQ(label.right, placement.label.right);
  EXPECT_EQ(label.bottom, placement.label.bottom);
  DestroyWindow(dialog.Handle());
}

// The group is 135 by 32. Centred, its left is (240 - 135) / 2 = 52 and its top (195 - 32) / 2 =
// 81; with margins 5 and 7 at the bottom right it starts at 240 - 5 - 135 = 100 and 195 - 7 - 32 =
// 156. Stretching to the right takes the group's edge from 150 to 235, and the label grows by the
// same 85, from 75 to 160.
INSTANTIATE_TEST_SUITE_P(
    Modes, GroupPlacement,
    testing::Values(Placement{"CentredBothWays", false, 0x33, 0, 0, TRUE, {52, 81, 112, 97}},
                    Placement{"TopLeftMargins", false, 0x11, 5, 7, TRUE, {5, 7, 65, 23}},
                    Placement{"BottomRightMargins", false, 0x22, 5, 7, TRUE, {100, 156, 160, 172}},
                    Placement{"AtAnotherControlsTop", false, 0x04, 0, IDC_NAME, TRUE, {15, 97, 75, 113}},
                    Placement{"NoModeMovesNothing", false, 0x00, 9, 9, FALSE, {15, 130, 75, 146}},
                    Placement{"StretchedToTheRight", true, 0x20, 5, 0, TRUE, {15, 130, 160, 146}},
                    Placement{"StretchedUpwards", true, 0x01, 0, 3, TRUE, {15, 3, 75, 146}}),
    [](const testing::TestParamInfo<Placement>& info) { return info.param.name; });

TEST_F(FrameworkDialog, EmptyAndMissingGroupsMoveNothing) {
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  ASSERT_TRUE(dialog.CreateModeless());
  const int missing[] = {4711, 4712, 0};
  const int empty[] = {0};
  EXPECT_FALSE(dialog.MoveControls(0x33, 0, 0, missing));
  EXPECT_FALSE(dialog.MoveControls(0x33, 0, 0, empty));
  // A null list is not an empty one: the same mode that fails for a list without controls succeeds
  // here.
  EXPECT_TRUE(dialog.MoveControls(0x33, 0, 0, nullptr));
  EXPECT_FALSE(dialog.StretchControl(0x20, 0, 0, 4711));
  DestroyWindow(dialog.Handle());
}

// ---- Full screen, bold labels, spinners ----

TEST_F(FrameworkDialog, FullScreenWithASoftKeyBarWhoseBackComesAsAHotKey) {
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  dialog.onInit = [](TestDialog* self) { EXPECT_TRUE(self->InitFullScreen(IDR_BAR_AS_MENU)); };
  ASSERT_TRUE(dialog.CreateModeless());
  HWND window = dialog.Handle();
  RECT place;
  GetWindowRect(window, &place);
  EXPECT_EQ(place.right - place.left, GetSystemMetrics(SM_CXSCREEN));
  // The dialog stops one menu height above the screen's bottom and leaves that strip to the soft
  // key bar.
  EXPECT_EQ(place.bottom, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU));
  HWND bar = SHFindMenuBar(window);
  ASSERT_NE(bar, nullptr);
  // The label is no edit box, so Back means leaving and not deleting a character.
  SetFocus(GetDlgItem(window, IDC_LABEL));
  // The key goes to the bar's window, so the bar has to hand it on to the dialog. The pump lets
  // queued messages run before the check.
  SendMessageW(bar, WM_HOTKEY, VK_TBACK, MAKELPARAM(MOD_KEYUP, VK_TBACK));
  PumpUntilIdle();
  EXPECT_FALSE(IsWindow(window));  // a modeless dialog ends by going
  EXPECT_FALSE(IsWindow(bar));
}

TEST_F(FrameworkDialog, BoldItemsShareOneFont) {
  TestDialog first(IDD_SEPARATORS, nullptr, m_resources);
  TestDialog second(IDD_SEPARATORS, nullptr, m_resources);
  ASSERT_TRUE(first.CreateModeless());
  ASSERT_TRUE(second.CreateModeless());
  EXPECT_FALSE(first.SetItemBold(4711));
  EXPECT_TRUE(first.SetItemBold(IDC_LABEL));
  EXPECT_TRUE(second.SetItemBold(IDC_CENTRED));
  // Equal handles from two dialogs mean that the font belongs to neither: a dialog that deleted it
  // on closing would take it from the other's label.
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(first.Handle(), IDC_LABEL, WM_GETFONT, 0, 0));
  EXPECT_EQ(font, reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(second.Handle(), IDC_CENTRED, WM_GETFONT, 0, 0)));
  LOGFONTW bold = {};
  ASSERT_TRUE(GetObjectW(font, sizeof bold, &bold));
  EXPECT_EQ(bold.lfWeight, FW_BOLD);
  DestroyWindow(first.Handle());
  DestroyWindow(second.Handle());
}

TEST_F(FrameworkDialog, UpDownsAreHorizontalNumberSpinnersOfTheirBuddy) {
  TestDialog dialog(IDD_SEPARATORS, nullptr, m_resources);
  ASSERT_TRUE(dialog.CreateModeless());
  HWND buddy = GetDlgItem(dialog.Handle(), IDC_NAME);
  HWND upDown = dialog.CreateUpDown(buddy, 55, UDS_ALIGNRIGHT);
  ASSERT_NE(upDown, nullptr);
  LONG_PTR style = GetWindowLongW(upDown, GWL_STYLE);
  // The caller passes only UDS_ALIGNRIGHT, so the bits tested here must come from CreateUpDown
  // itself.
  EXPECT_EQ(style & (WS_VISIBLE | WS_CHILD | 0x62), WS_VISIBLE | WS_CHILD | 0x62);
  EXPECT_EQ(SendMessageW(upDown, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(buddy));
  EXPECT_EQ(GetDlgCtrlID(upDown), 55);
  DestroyWindow(dialog.Handle());
}

TEST_F(FrameworkDialog, DialogItemsTakeTheProgramsIcons) {
  HINSTANCE saved = ExeInstance;
  // SetDlgItemIcon has no module parameter and looks in ExeInstance, so that is pointed at the
  // test resources. It is a global, which is why the old value is put back at the end for later
  // tests.
  ExeInstance = m_resources;
  TestDialog dialog(IDD_CONTROLS, nullptr, m_resources);
  ASSERT_TRUE(dialog.CreateModeless());
  HICON icon = SetDlgItemIcon(dialog.Handle(), IDC_CENTRED, IDI_TEST);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(SendDlgItemMessageW(dialog.Handle(), IDC_CENTRED, STM_GETIMAGE, IMAGE_ICON, 0),
            reinterpret_cast<LRESULT>(icon));
  EXPECT_EQ(SetDlgItemIcon(dialog.Handle(), 4711, IDI_TEST), nullptr);
  DestroyWindow(dialog.Handle());
  ExeInstance = saved;
}

TEST(ClientSize, ChangesAreReportedOnce) {
  HWND window = CreateWindowExW(0, u"Static", nullptr, WS_POPUP, 0, 0, 30, 20, nullptr, nullptr, nullptr, nullptr);
  // No client area measures -1 by -1, so the first call is sure to report a change. It also stores
  // the size found, 30 by 20 as the popup has no frame, and the second call then finds nothing
  // new.
  SIZE last{-1, -1};
  EXPECT_TRUE(ClientSizeChanged(window, &last));
  EXPECT_EQ(last.cx, 30);
  EXPECT_EQ(last.cy, 20);
  EXPECT_FALSE(ClientSizeChanged(window, &last));
  DestroyWindow(window);
}

}  // namespace
