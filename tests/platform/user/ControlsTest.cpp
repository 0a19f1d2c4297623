// The basic controls' logic: what the stylus and the keys do to buttons,
// edit boxes, list boxes and up-down controls, and what they tell their
// parent. Their drawing is in the golden screenshots.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "WindowFixture.h"
#include "support/ScreenSupport.h"

#include <string>
#include <vector>

namespace {

using testing_support::PumpUntilIdle;
using user_test::Expected;
using user_test::kLParam;
using user_test::kWParam;

// Packs x into the low word and y into the high word, as the mouse messages expect.
LPARAM Point(int x, int y) {
  return MAKELPARAM(x, y);
}

// Gives each test a visible parent whose messages are logged in m_log. Tests send input straight
// to a control with Tap, Key or Type, then read its state with messages and its reports to the
// parent with Notifications. Clear the log after creating controls, so that notices from creation
// do not mix with those under test.
class Controls : public user_test::WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    m_parent = MakeWindow(WS_POPUP | WS_VISIBLE, nullptr, 0, u"", RECT{0, 0, 200, 200});
  }

  // For a child window the menu argument carries the control id. Controls made without a rectangle
  // all lie on top of each other at the origin; that does no harm, because messages are sent to a
  // window directly and never hit-tested.
  HWND Control(const WCHAR* className, DWORD style, int id, const WCHAR* text = u"", RECT rect = {0, 0, 80, 20}) {
    HWND control = CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, m_parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    EXPECT_NE(control, nullptr);
    return control;
  }

  // The notification codes the parent got from a control, in order.
  std::vector<UINT> Notifications(HWND control) {
    std::vector<UINT> codes;
    // WM_COMMAND carries the control's window in lParam and the notification code in the high word
    // of wParam, so the window tells controls apart even if they share an id.
    for (const user_test::Logged& entry : m_log.Entries()) {
      if (entry.window == m_parent && entry.message == WM_COMMAND && entry.lParam == reinterpret_cast<LPARAM>(control))
        codes.push_back(HIWORD(entry.wParam));
    }
    return codes;
  }

  // Coordinates are relative to the control. Both messages are handled before this returns, so a
  // test may read the result at once.
  void Tap(HWND control, int x, int y) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    SendMessageW(control, WM_LBUTTONUP, 0, Point(x, y));
  }

  // Sends only the key messages and no WM_CHAR, so text has to go through Type. The release has
  // bits 30 and 31 set, for a key that was down and is now going up, with a repeat count of 1.
  void Key(HWND control, WPARAM key) {
    SendMessageW(control, WM_KEYDOWN, key, 1);
    SendMessageW(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  }

  // Delivers characters without key messages; a backspace is typed as \b.
  void Type(HWND control, const std::u16string& characters) {
    for (char16_t character : characters)
      SendMessageW(control, WM_CHAR, character, 1);
  }

  HWND m_parent = nullptr;
};

// ---- Buttons ----

struct ButtonCase {
  const char* name;
  DWORD style;
  // The check states after the tap, the Space key and BM_CLICK, in that order.
  std::vector<UINT> checksAfterEachClick;
};

class ButtonClicks : public Controls, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonClicks, ToggleAsTheirStyleSaysAndReportEachClick) {
  HWND button = Control(WC_BUTTON, GetParam().style, 7, u"Button");
  // Drops what creating the button logged, so that exactly three clicks can be counted.
  m_log.Clear();
  // The stylus, the Space key and BM_CLICK press alike.
  std::vector<UINT> checks;
  Tap(button, 5, 5);
  checks.push_back(static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)));
  Key(button, VK_SPACE);
  checks.push_back(static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)));
  SendMessageW(button, BM_CLICK, 0, 0);
  checks.push_back(static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)));
  EXPECT_EQ(checks, GetParam().checksAfterEachClick);
  // The button may report other codes as well, such as focus changes, so only the clicks are kept.
  std::vector<UINT> clicks;
  for (UINT code : Notifications(button)) {
    if (code == BN_CLICKED)
      clicks.push_back(code);
  }
  EXPECT_EQ(clicks.size(), 3u);
}

// A plain check box reports its clicks but leaves the checking to its parent, so it stays 0. The
// three-state box goes from unchecked to checked (1), indeterminate (2) and back to 0. A radio
// button stays at 1, since clicking it again does not uncheck it.
INSTANTIATE_TEST_SUITE_P(
    Styles, ButtonClicks,
    testing::Values(ButtonCase{"PushButton", BS_PUSHBUTTON, {0, 0, 0}},
                    ButtonCase{"ManualCheckBox", BS_CHECKBOX, {0, 0, 0}},
                    ButtonCase{"AutoCheckBox", BS_AUTOCHECKBOX, {1, 0, 1}},
                    ButtonCase{"AutoThreeStates", BS_AUTO3STATE, {1, 2, 0}},
                    ButtonCase{"AutoRadio", BS_AUTORADIOBUTTON, {1, 1, 1}},
                    ButtonCase{"OwnerDrawn", BS_OWNERDRAW, {0, 0, 0}}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return info.param.name; });

TEST_F(Controls, AStylusReleasedOutsideTheButtonClicksNothing) {
  HWND button = Control(WC_BUTTON, BS_AUTOCHECKBOX, 7);
  m_log.Clear();
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
  EXPECT_TRUE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  // The button is 80 wide, so x = 300 is outside. The pushed look must go while the stylus is
  // still down, before any release.
  SendMessageW(button, WM_MOUSEMOVE, MK_LBUTTON, Point(300, 5));
  EXPECT_FALSE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageW(button, WM_LBUTTONUP, 0, Point(300, 5));
  EXPECT_EQ(SendMessageW(button, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(Notifications(button).empty());
}

TEST_F(Controls, AutomaticRadioButtonsUncheckTheRestOfTheirGroup) {
  // WS_GROUP starts a group that runs, in creation order, up to the next control with that style.
  // The first three buttons form one group and the fourth starts another.
  HWND first = Control(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND second = Control(WC_BUTTON, BS_AUTORADIOBUTTON, 2);
  HWND third = Control(WC_BUTTON, BS_AUTORADIOBUTTON, 3);
  HWND nextGroup = Control(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 4);
  // Checked beforehand, so that a click reaching beyond its own group would show up as this button
  // losing its check.
  SendMessageW(nextGroup, BM_SETCHECK, BST_CHECKED, 0);
  // Checking the first gives the click on the third something to uncheck.
  SendMessageW(first, BM_CLICK, 0, 0);
  SendMessageW(third, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(first, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(second, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(third, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(nextGroup, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Controls, IndeterminateNeedsAThreeStateBox) {
  HWND two = Control(WC_BUTTON, BS_AUTOCHECKBOX, 1);
  HWND three = Control(WC_BUTTON, BS_3STATE, 2);
  HWND push = Control(WC_BUTTON, BS_PUSHBUTTON, 3);
  // A two-state box takes any nonzero state as checked, the three-state box keeps it as sent, and
  // a push button ignores it.
  SendMessageW(two, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(three, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(two, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(Controls, AnOwnerDrawnButtonAsksItsParentToDrawItPressed) {
  HWND button = Control(WC_BUTTON, BS_OWNERDRAW, 9);
  // Lets the first painting finish, so the drawing recorded later is the one caused by the press.
  PumpUntilIdle();
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, Point(5, 5));
  m_log.Clear();
  // The parent's log keeps the pointer only: look at the record while it lives.
  static UINT s_state = 0;
  static UINT s_type = 0;
  // The unary plus turns the lambda into a plain function pointer, which a window procedure must
  // be. Such a lambda cannot capture, so the values go out through statics. Passing every message
  // on to LogProc keeps the fixture's logging and handling.
  SetWindowLongW(m_parent, GWL_WNDPROC,
                 reinterpret_cast<LONG_PTR>(+[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
                   if (message == WM_DRAWITEM) {
                     const DRAWITEMSTRUCT* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
                     s_state = draw->itemState;
                     s_type = draw->CtlType;
                   }
                   return LogProc(window, message, wParam, lParam);
                 }));
  // Paints at once if anything is invalid, so WM_DRAWITEM has reached the parent before the values
  // are read.
  UpdateWindow(button);
  EXPECT_EQ(s_type, UINT(ODT_BUTTON));
  EXPECT_TRUE(s_state & ODS_SELECTED);
  // Pressing the button also gives it the focus.
  EXPECT_TRUE(s_state & ODS_FOCUS);
  // Ends the press, so the button is not left holding the stylus.
  SendMessageW(button, WM_LBUTTONUP, 0, Point(5, 5));
}

// ---- Statics ----

TEST_F(Controls, StaticsHoldImagesTheyDoNotOwnAndReportTaps) {
  // SS_NOTIFY makes the static report taps to its parent.
  HWND icon = Control(WC_STATIC, SS_ICON | SS_NOTIFY, 3);
  HICON first = LoadIconW(nullptr, IDI_HAND);
  HICON second = LoadIconW(nullptr, IDI_QUESTION);
  // Setting an image returns the one it replaces: nothing the first time, then the first icon.
  // Since the control does not own them, the old handle is still the caller's.
  EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(first), 0), 0);
  EXPECT_EQ(SendMessageW(icon, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(second)),
            reinterpret_cast<LRESULT>(first));
  EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(second));
  // The image kind must match the style, so an icon static has no bitmap to give.
  EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  m_log.Clear();
  Tap(icon, 2, 2);
  EXPECT_EQ(Notifications(icon), std::vector<UINT>{STN_CLICKED});
  EXPECT_EQ(SendMessageW(icon, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

// ---- Edit boxes ----

struct TypingCase {
  const char* name;
  DWORD style;
  int limit;  // 0: the default
  std::u16string typed;
  std::u16string expected;
  // How many EN_MAXTEXT notices the typing must cause.
  int maxTextNotices;
};

class EditTyping : public Controls, public testing::WithParamInterface<TypingCase> {};

TEST_P(EditTyping, KeepsWhatTheStyleAndLimitAllow) {
  HWND edit = Control(WC_EDIT, GetParam().style, 5);
  // A zero limit sends nothing and leaves the control's own limit in force.
  if (GetParam().limit)
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(GetParam().limit), 0);
  m_log.Clear();
  Type(edit, GetParam().typed);
  WCHAR text[64];
  GetWindowTextW(edit, text, 64);
  EXPECT_EQ(std::u16string(text), GetParam().expected);
  int maxText = 0;
  int changes = 0;
  for (UINT code : Notifications(edit)) {
    // Each comparison adds 1 or 0, so the sums count the notices of each kind.
    maxText += code == EN_MAXTEXT;
    changes += code == EN_CHANGE;
  }
  EXPECT_EQ(maxText, GetParam().maxTextNotices);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

// With the limit of 3, "abcd" keeps "abc" and the refused d causes the single EN_MAXTEXT.
// Characters dropped by ES_NUMBER or as control characters cause none. In Backspace, \b removes
// the c before d arrives.
INSTANTIATE_TEST_SUITE_P(
    Typing, EditTyping,
    testing::Values(TypingCase{"Plain", ES_AUTOHSCROLL, 0, u"Memo 1", u"Memo 1", 0},
                    TypingCase{"NumbersOnly", ES_NUMBER, 0, u"4a2-b", u"42", 0},
                    TypingCase{"Limit", 0, 3, u"abcd", u"abc", 1},
                    TypingCase{"Backspace", 0, 0, u"abc\bd", u"abd", 0},
                    TypingCase{"ControlCharactersAreIgnored", 0, 0, u"a\tb\rc\x1b", u"abc", 0},
                    TypingCase{"UpperCase", ES_UPPERCASE, 0, u"Ab", u"AB", 0}),
    [](const testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

struct SelectionCase {
  const char* name;
  WPARAM start;
  LPARAM end;
  DWORD selectionStart;
  DWORD selectionEnd;
};

class EditSelection : public Controls, public testing::WithParamInterface<SelectionCase> {};

TEST_P(EditSelection, FollowsSetSel) {
  HWND edit = Control(WC_EDIT, 0, 5, u"Recording");  // 9 characters
  // Puts the caret at 3 first, so the case that only removes the selection has a known place to
  // stay.
  SendMessageW(edit, EM_SETSEL, 3, 3);
  SendMessageW(edit, EM_SETSEL, GetParam().start, GetParam().end);
  // 99 lies beyond the nine characters, so a value that was never written cannot pass.
  DWORD start = 99;
  DWORD end = 99;
  // The range comes back both through the pointers and packed into the result, and the two must
  // agree.
  LRESULT packed = SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, GetParam().selectionStart);
  EXPECT_EQ(end, GetParam().selectionEnd);
  EXPECT_EQ(packed, MAKELRESULT(start, end));
}

// An end of -1 means the end of the text. Backwards ends are swapped, and an end of 99 is cut to
// 9. A start of -1 only drops the selection.
INSTANTIATE_TEST_SUITE_P(
    Ranges, EditSelection,
    testing::Values(SelectionCase{"All", 0, -1, 0, 9}, SelectionCase{"Part", 2, 5, 2, 5},
                    SelectionCase{"Backwards", 5, 2, 2, 5}, SelectionCase{"PastTheEnd", 4, 99, 4, 9},
                    SelectionCase{"NoneKeepsTheCaret", static_cast<WPARAM>(-1), 0, 3, 3}),
    [](const testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

TEST_F(Controls, EditCutCopyPasteAndUndoGoThroughTheClipboard) {
  HWND edit = Control(WC_EDIT, 0, 5, u"Voice memo");
  SendMessageW(edit, EM_SETSEL, 0, 5);  // "Voice"
  SendMessageW(edit, WM_CUT, 0, 0);
  WCHAR text[32];
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u" memo");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  // " memo" has five characters, so the caret goes to its end and the paste is appended.
  SendMessageW(edit, EM_SETSEL, 5, 5);
  SendMessageW(edit, WM_PASTE, 0, 0);
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u" memoVoice");
  EXPECT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  SendMessageW(edit, WM_UNDO, 0, 0);
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u" memo");
  SendMessageW(edit, WM_UNDO, 0, 0);  // undoing the undo brings the paste back
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u" memoVoice");
  // WM_COPY replaces "Voice" on the clipboard with the whole text. WM_CLEAR then empties the box
  // without touching the clipboard, so the paste restores everything.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
  SendMessageW(edit, WM_PASTE, 0, 0);
  GetWindowTextW(edit, text, 32);
  EXPECT_EQ(std::u16string(text), u" memoVoice");
}

TEST_F(Controls, ReadOnlyAndPasswordEditsKeepTheirText) {
  HWND readOnly = Control(WC_EDIT, ES_READONLY, 5, u"fixed");
  SendMessageW(readOnly, EM_SETSEL, 0, -1);
  // Neither a character nor a backspace may change the text, although all of it is selected.
  Type(readOnly, u"x\b");
  SendMessageW(readOnly, WM_CUT, 0, 0);
  EXPECT_EQ(GetWindowTextLengthW(readOnly), 5);
  HWND secret = Control(WC_EDIT, ES_PASSWORD, 6, u"1234");
  // Empties the clipboard first; text left there earlier would look like a copy from the password
  // box.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  SendMessageW(secret, EM_SETSEL, 0, -1);
  SendMessageW(secret, WM_COPY, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
}

TEST_F(Controls, EditKeysMoveTheCaretAndDelete) {
  HWND edit = Control(WC_EDIT, 0, 5, u"abcdef");
  // Selects "cd", so the left arrow has a selection to collapse to 2.
  SendMessageW(edit, EM_SETSEL, 2, 4);
  Key(edit, VK_LEFT);  // ends the selection at its start
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 2u);
  // With the caret at 2, Delete removes the c, leaving "abdef". End moves behind the f and the
  // backspace removes it, leaving "abde".
  Key(edit, VK_DELETE);
  Key(edit, VK_END);
  Type(edit, u"\b");
  WCHAR text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"abde");
}

TEST_F(Controls, SettingAnEditsTextReportsAChangeButNoModification) {
  HWND edit = Control(WC_EDIT, 0, 5, u"old");
  m_log.Clear();
  SetWindowTextW(edit, u"new");
  // EN_UPDATE comes before EN_CHANGE. Text set by the program counts neither as the user's
  // modification nor as something to undo.
  EXPECT_EQ(Notifications(edit), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
  EXPECT_FALSE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0));
}

TEST_F(Controls, ClipboardBelongsToOneThreadAtATime) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts as TRUE, so the expectation holds only if the thread ran and its attempt failed.
  BOOL openedElsewhere = TRUE;
  // The second attempt needs a thread of its own, since the clipboard is held per thread.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID result) -> DWORD {
        *static_cast<BOOL*>(result) = OpenClipboard(nullptr);
        return 0;
      },
      &openedElsewhere, 0, nullptr);
  // The thread writes to a local variable here, so it must have ended before that is read or goes
  // out of scope.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_FALSE(openedElsewhere);
  EXPECT_TRUE(CloseClipboard());
  // The first close gave the clipboard up, so a second one has nothing to close.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
}

// A window disabled while a control inside it holds the stylus (a box came
// up over it) takes the stylus away: the control is told and lets go; the
// release never reaches it.
TEST_F(Controls, DisablingAWindowTakesTheStylusFromWhatHoldsItInside) {
  HWND button = Control(WC_BUTTON, BS_PUSHBUTTON, 3, u"OK");
  // Pressing makes the button capture the stylus, which the two assertions below confirm before
  // the parent is disabled.
  SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ASSERT_EQ(GetCapture(), button);
  ASSERT_TRUE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  m_log.Clear();
  EnableWindow(m_parent, FALSE);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(SendMessageW(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_TRUE(Notifications(button).empty()) << "no click";
  EnableWindow(m_parent, TRUE);
  // A capture elsewhere stays where it is.
  HWND edit = Control(WC_EDIT, 0, 6, u"", RECT{0, 30, 80, 50});
  SetCapture(edit);
  // The edit box is a sibling, not a child, of the button being disabled, so its capture must
  // survive.
  EnableWindow(button, FALSE);
  EXPECT_EQ(GetCapture(), edit);
  // Gives up the capture that this test took itself.
  ReleaseCapture();
}

// ---- List boxes ----

HWND FillList(HWND list, std::initializer_list<const WCHAR*> items) {
  // Rows are appended in the order given, unless the list has LBS_SORT and places each one itself.
  // The list is returned so that creating and filling it can be written as one expression.
  for (const WCHAR* item : items)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  return list;
}

TEST_F(Controls, ListBoxSortsFindsAndKeepsItemData) {
  // Sorting ignores case, giving Alpha, charlie, delta.
  HWND list = FillList(Control(WC_LISTBOX, LBS_SORT, 4, u"", RECT{0, 0, 80, 80}), {u"delta", u"Alpha", u"charlie"});
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
  WCHAR text[16];
  // The result is the text's length without its terminator.
  EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 7);
  EXPECT_EQ(std::u16string(text), u"charlie");
  // A start of -1 searches from the first row. The plain search matches a beginning in any case,
  // so "CH" finds charlie; the exact one needs the whole text, so "ch" finds nothing.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"CH")), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"ch")),
            LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 2, 0x1234), LB_OKAY);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 0x1234);
  // Three rows have the indexes 0 to 2, so 3 is out of range.
  EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 3, 0), LB_ERR);
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  SendMessageW(list, LB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // the selected item moved up
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 5, 0), LB_ERR);
}

TEST_F(Controls, ListBoxTellsItsParentAboutTheUsersChoicesOnly) {
  HWND list = FillList(Control(WC_LISTBOX, LBS_NOTIFY, 4, u"", RECT{0, 0, 80, 200}), {u"a", u"b", u"c", u"d"});
  m_log.Clear();
  // A selection made by message is the program's doing and causes no notice. It also gives the
  // keys below a known starting row.
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_TRUE(Notifications(list).empty());
  // Down moves from row 0 to 1 and End to row 3; the second End finds the selection already there.
  Key(list, VK_DOWN);
  Key(list, VK_END);
  Key(list, VK_END);  // no change, no notice
  int itemHeight = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  // One pixel below the top edge of the third row, so row 2 is hit whatever the row height is.
  // Leaving row 3 makes this the third selection change.
  Tap(list, 5, itemHeight * 2 + 1);
  SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(5, itemHeight * 2 + 1));
  std::vector<UINT> codes;
  for (UINT code : Notifications(list)) {
    if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
      codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<UINT>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
}

// A list box made with a scroll bar shows it only while its rows do not all
// fit, and the bar moves its rows.
TEST_F(Controls, ListBoxShowsItsScrollBarOnlyWhileRowsDoNotFit) {
  HWND list = FillList(Control(WC_LISTBOX, WS_VSCROLL | LBS_NOTIFY, 4, u"", RECT{0, 0, 80, 80}), {u"one peer"});
  // Reads the style afresh on each call, because the list removes and restores WS_VSCROLL itself
  // as its rows change.
  auto showsBar = [list] { return (GetWindowLongW(list, GWL_STYLE) & WS_VSCROLL) != 0; };
  RECT client;
  GetClientRect(list, &client);
  EXPECT_FALSE(showsBar());
  // Without the bar the rows have the full width.
  EXPECT_EQ(client.right, 80);
  const int rows = 80 / static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
  // With the row already there this makes rows + 4 in all, so the highest possible top row is 4,
  // the bound used by the steps below.
  for (int i = 0; i < rows + 3; ++i)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"peer"));
  EXPECT_TRUE(showsBar());
  GetClientRect(list, &client);
  EXPECT_LT(client.right, 80);

  // Each step starts from where the previous one left the list: line down gives 1, page down is
  // stopped at 4, line up gives 3. The last page up runs from 4 and stops at 0.
  struct Step {
    WORD code;
    int top;
  } steps[] = {{SB_LINEDOWN, 1}, {SB_PAGEDOWN, 4}, {SB_LINEUP, 3}, {SB_TOP, 0}, {SB_BOTTOM, 4}, {SB_PAGEUP, 0}};
  for (const Step& step : steps) {
    SendMessageW(list, WM_VSCROLL, MAKEWPARAM(step.code, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), std::min(step.top, 4)) << step.code;
    // Only the position is asked for; it must agree with the top row after every step.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nPos, SendMessageW(list, LB_GETTOPINDEX, 0, 0));
  }
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(showsBar());
  // One made without a bar never gets one.
  HWND plain = FillList(Control(WC_LISTBOX, 0, 5, u"", RECT{0, 0, 80, 40}), {u"a", u"b", u"c", u"d", u"e", u"f"});
  // Six rows do not fit into a height of 40, yet the style stays without a bar.
  EXPECT_EQ(GetWindowLongW(plain, GWL_STYLE) & WS_VSCROLL, 0);
}

// ---- Up-down controls ----

struct Stepping {
  HWND upDown;
  HWND buddy;
};

// Adds an up-down control with its buddy window to the fixture. Make builds the pair, Press taps
// one arrow, and Text reads back what was written into the buddy.
class UpDown : public Controls {
 protected:
  Stepping Make(DWORD style, int lower, int upper, int position) {
    HWND buddy = Control(WC_EDIT, 0, 20, u"", RECT{0, 0, 100, 20});
    // The API takes the upper bound before the lower one, the reverse of this helper's order.
    HWND upDown = CreateUpDownControl(style, 0, 0, 20, 20, m_parent, 21, nullptr, buddy, upper, lower, position);
    EXPECT_NE(upDown, nullptr);
    return Stepping{upDown, buddy};
  }

  // Taps the increasing (upper or right) or the decreasing half.
  void Press(HWND upDown, bool increase) {
    RECT client;
    GetClientRect(upDown, &client);
    // These styles put the arrows side by side, with the increasing one on the right; otherwise
    // they are stacked with the increasing one on top. The points lie just inside the edges, so
    // they hit the intended half at any size.
    bool sideBySide = GetWindowLongW(upDown, GWL_STYLE) & (UDS_HORZ | UDS_EXPANDABLE);
    int x = sideBySide ? (increase ? client.right - 2 : 1) : client.right / 2;
    int y = sideBySide ? client.bottom / 2 : (increase ? 1 : client.bottom - 2);
    Tap(upDown, x, y);
  }

  std::u16string Text(HWND window) {
    WCHAR text[32] = {};
    GetWindowTextW(window, text, 32);
    return text;
  }
};

TEST_F(UpDown, StepsWithinItsRangeAndWritesTheBuddy) {
  Stepping stepping = Make(UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 0, 2, 1);
  EXPECT_EQ(Text(stepping.buddy), u"1");
  RECT buddy;
  GetWindowRect(stepping.buddy, &buddy);
  // The buddy was 100 wide and the up-down takes 20 of it.
  EXPECT_EQ(buddy.right - buddy.left, 80);  // gave the up-down its width
  m_log.Clear();
  Press(stepping.upDown, true);
  Press(stepping.upDown, true);  // already at the top
  EXPECT_EQ(Text(stepping.buddy), u"2");
  EXPECT_EQ(SendMessageW(stepping.upDown, UDM_GETPOS32, 0, 0), 2);
  // Other messages, such as the buddy's own notices, would break the exact sequence expected
  // below.
  m_log.KeepOnly({WM_NOTIFY, WM_VSCROLL});
  // The first press asks the parent with WM_NOTIFY, reports the new position 2 and then ends the
  // scroll. The second press takes no step, so only its end is reported.
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{m_parent, WM_NOTIFY, kWParam, 21, 0},
                                               {m_parent, WM_VSCROLL, kWParam | kLParam,
                                                MAKEWPARAM(SB_THUMBPOSITION, 2),
                                                reinterpret_cast<LPARAM>(stepping.upDown)},
                                               {m_parent, WM_VSCROLL, kWParam, MAKEWPARAM(SB_ENDSCROLL, 2), 0},
                                               {m_parent, WM_VSCROLL, kWParam, MAKEWPARAM(SB_ENDSCROLL, 2), 0}});
  // A number typed into the buddy is the position.
  SetWindowTextW(stepping.buddy, u"0");
  // The control last stood at 2, so reaching 1 shows that it started from the typed 0.
  Press(stepping.upDown, true);
  EXPECT_EQ(Text(stepping.buddy), u"1");
}

TEST_F(UpDown, WrapsAndCountsDownWhenUpperIsBelowLower) {
  Stepping wrapping = Make(UDS_SETBUDDYINT | UDS_WRAP, 0, 2, 2);
  // The position is already at the upper bound, so increasing goes round to 0 and decreasing goes
  // back to 2.
  Press(wrapping.upDown, true);
  EXPECT_EQ(Text(wrapping.buddy), u"0");
  Press(wrapping.upDown, false);
  EXPECT_EQ(Text(wrapping.buddy), u"2");
  Stepping reversed = Make(UDS_SETBUDDYINT, 10, 0, 5);  // lower 10, upper 0
  // Increasing means moving towards the upper bound. Here that is 0, so the number falls from 5 to
  // 4.
  Press(reversed.upDown, true);
  EXPECT_EQ(Text(reversed.buddy), u"4");
}

// A nonzero answer to UDN_DELTAPOS cancels the step. Everything else gets the default handling,
// and nothing is logged while this procedure is installed.
LRESULT CALLBACK RefuseSteps(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS)
    return TRUE;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(UpDown, AParentMayRefuseAStep) {
  Stepping stepping = Make(UDS_SETBUDDYINT, 0, 9, 3);
  // Installed after Make, so only the press meets the refusal.
  SetWindowLongW(m_parent, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(RefuseSteps));
  Press(stepping.upDown, true);
  EXPECT_EQ(Text(stepping.buddy), u"3");
}

TEST_F(UpDown, TheExpandableSpinnerStepsItsListBox) {
  HWND list = FillList(Control(WC_LISTBOX, LBS_NOTIFY, 30, u"", RECT{0, 0, 100, 18}), {u"8 kHz", u"16 kHz", u"44 kHz"});
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  // The range and position are all zero because the list's rows and selection set the bounds: the
  // press below moves from row 1 to row 2.
  HWND spinner = CreateUpDownControl(UDS_EXPANDABLE | UDS_ALIGNRIGHT, 0, 0, 30, 18, m_parent, 31, nullptr, list, 0,
                                     0, 0);
  ASSERT_NE(spinner, nullptr);
  m_log.Clear();
  Press(spinner, true);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  Press(spinner, true);  // the last choice: no step, no notice
  Key(list, VK_LEFT);    // the list box's own keys step it too
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  std::vector<UINT> changes;
  for (UINT code : Notifications(list)) {
    if (code == LBN_SELCHANGE)
      changes.push_back(code);
  }
  // One change from the first press and one from the left arrow key; the press at the last row
  // adds none.
  EXPECT_EQ(changes.size(), 2u);
  // Up and down stay with the dialog, left and right with the spinner.
  EXPECT_FALSE(SendMessageW(list, WM_GETDLGCODE, VK_DOWN, 0) & DLGC_WANTARROWS);
  EXPECT_TRUE(SendMessageW(list, WM_GETDLGCODE, VK_RIGHT, 0) & DLGC_WANTARROWS);
}

// Which arrows can step follows the list's rows and selection: whatever
// changes them has the arrows drawn anew.
TEST_F(UpDown, TheSpinnersArrowsFollowItsListBox) {
  HWND list = FillList(Control(WC_LISTBOX, LBS_NOTIFY, 30, u"", RECT{0, 0, 100, 18}), {u"1 Lowest", u"2 Highest"});
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  // The spinner must be visible, since a hidden window collects no area to redraw.
  HWND spinner = CreateUpDownControl(UDS_EXPANDABLE | UDS_ALIGNRIGHT | WS_VISIBLE, 0, 0, 30, 18, m_parent, 31, nullptr,
                                     list, 0, 0, 0);
  ASSERT_NE(spinner, nullptr);
  // The order matters, because each change works on the rows the previous one left: the list is
  // emptied, refilled with two rows, the first is selected and then deleted.
  const struct {
    const char* change;
    UINT message;
    WPARAM wParam;
    const WCHAR* text;
  } changes[] = {{"emptied", LB_RESETCONTENT, 0, nullptr},
                 {"row added", LB_ADDSTRING, 0, u"1 Lowest"},
                 {"row inserted", LB_INSERTSTRING, 0, u"0"},
                 {"selected", LB_SETCURSEL, 0, nullptr},
                 {"row deleted", LB_DELETESTRING, 0, nullptr}};
  for (const auto& change : changes) {
    // Clears any redraw still pending, so an update area found afterwards comes from this change
    // alone.
    ValidateRect(spinner, nullptr);
    SendMessageW(list, change.message, change.wParam, reinterpret_cast<LPARAM>(change.text));
    RECT update = {};
    // The call returns nonzero only if something waits to be redrawn; FALSE leaves the background
    // unerased.
    EXPECT_TRUE(GetUpdateRect(spinner, &update, FALSE)) << change.change;
  }
}

}  // namespace
