// Dialogs from templates: reading templates (and refusing damaged ones),
// creating the controls, the modal loop, keyboard navigation and the
// helpers that read and write controls.

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include "../helpers/uires/UiTest.h"
#include "MessageLog.h"
#include "resource/DialogTemplate.h"
#include "resource/resource_private.h"
#include "support/ScreenSupport.h"
#include "support/TestDevice.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using testing_support::PumpUntilIdle;
using user_test::Expected;
using user_test::kLParam;
using user_test::kWParam;
using user_test::MessageLog;

// Copies the template out of the module, so that a test may cut or overwrite the bytes without
// touching the loaded resource. A resource that is not found gives an empty vector, which is why
// callers check the size before they use it.
std::vector<unsigned char> TemplateBytes(HMODULE module, int id) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!platform::FindModuleResource(module, RT_DIALOG, MAKEINTRESOURCEW(id), &data, &size))
    return {};
  return std::vector<unsigned char>(data, data + size);
}

// Loads the resource module for each test and keeps the windows to destroy afterwards. Dialogs
// made through Make are cleaned up even when a test stops at a failed ASSERT; a window made in
// another way must be added to m_windows or destroyed by the test itself.
class DialogFixture : public testing::Test {
 protected:
  // The queue is drained first, so that messages left by an earlier test do not reach this one.
  // s_log is set last: if the resources fail to load, the ASSERT returns early and LogProc has
  // nothing to write to.
  void SetUp() override {
    PumpUntilIdle();
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
    s_log = &m_log;
  }
  // The order matters: destroying windows still calls LogProc, so s_log must point to the living
  // log until the queue is drained, and must be cleared before m_log goes away with the fixture.
  void TearDown() override {
    for (HWND window : m_windows) {
      // A test may have destroyed its window already, or it may have gone with its owner.
      if (IsWindow(window))
        DestroyWindow(window);
    }
    PumpUntilIdle();
    s_log = nullptr;
  }

  // Logs what the dialog procedure sees and handles nothing.
  static INT_PTR CALLBACK LogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (s_log)
      s_log->Add(dialog, message, wParam, lParam);
    // TRUE for WM_INITDIALOG lets the dialog manager set the focus itself; FALSE leaves every
    // other message to the default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
  }

  // A failed creation returns null and is not recorded, so tests can use Make to check for
  // refusals too.
  HWND Make(int id, DLGPROC procedure = LogProc, LPARAM param = 0) {
    HWND dialog = CreateDialogParamW(m_resources, MAKEINTRESOURCEW(id), nullptr, procedure, param);
    if (dialog)
      m_windows.push_back(dialog);
    return dialog;
  }

  RECT PlaceInDialog(HWND dialog, int id) {
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // GetWindowRect answers in screen coordinates. A RECT is laid out as two POINTs, so a count of
    // 2 converts both corners to the dialog's client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  HMODULE m_resources = nullptr;
  MessageLog m_log;
  std::vector<HWND> m_windows;
  // Static because a dialog procedure is a plain callback that has no fixture pointer; it is null
  // outside a test.
  static inline MessageLog* s_log = nullptr;
};

// ---- Reading templates ----

TEST_F(DialogFixture, ReaderTakesTheCompiledTemplate) {
  std::vector<unsigned char> bytes = TemplateBytes(m_resources, IDD_CONTROLS);
  platform::DialogTemplate read;
  ASSERT_TRUE(platform::ParseDialogTemplate(bytes.data(), bytes.size(), &read));
  EXPECT_EQ(read.cx, 160);
  EXPECT_EQ(read.cy, 186);
  EXPECT_TRUE(read.hasFont);
  EXPECT_EQ(read.pointSize, 8);
  // An ASSERT, since the checks below index the controls up to 11.
  ASSERT_EQ(read.controls.size(), 14u);
  EXPECT_EQ(read.controls[0].className, u"Static");
  EXPECT_EQ(read.controls[0].title.text, u"Name:");
  EXPECT_EQ(read.controls[1].className, u"Edit");
  EXPECT_TRUE(read.controls[2].title.isOrdinal);  // the icon's resource number
  EXPECT_EQ(read.controls[2].title.ordinal, IDI_TEST);
  EXPECT_EQ(read.controls[11].className, u"msctls_updown32");
}

TEST_F(DialogFixture, ReaderRefusesEveryCutOfATemplate) {
  std::vector<unsigned char> bytes = TemplateBytes(m_resources, IDD_CONTROLS);
  // With no bytes the loop would run zero times and the test would pass without checking a thing.
  ASSERT_FALSE(bytes.empty());
  // Runs from 0 bytes up to one less than the whole. Even the loss of the last byte must be
  // noticed, so the template may have no spare bytes after its last item.
  for (size_t size = 0; size < bytes.size(); ++size) {
    // Each cut lies at the end of a buffer of its own size, for the sanitizers.
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    platform::DialogTemplate read;
    EXPECT_FALSE(platform::ParseDialogTemplate(cut.data(), cut.size(), &read)) << "cut at " << size;
  }
}

struct Damage {
  const char* name;
  size_t offset;   // where in the template's head
  uint16_t value;  // the word written there
};

class DamagedTemplate : public DialogFixture, public testing::WithParamInterface<Damage> {};

// Exactly one word differs from the compiled template, so a refusal can be put down to that word.
TEST_P(DamagedTemplate, IsRefused) {
  std::vector<unsigned char> bytes = TemplateBytes(m_resources, IDD_OUTSIDE);
  ASSERT_GT(bytes.size(), 40u);
  // Low byte first, as templates store their words: 60000 is 0xEA60, so 0x60 goes to the offset
  // and 0xEA to the byte after it.
  bytes[GetParam().offset] = static_cast<unsigned char>(GetParam().value);
  bytes[GetParam().offset + 1] = static_cast<unsigned char>(GetParam().value >> 8);
  platform::DialogTemplate read;
  EXPECT_FALSE(platform::ParseDialogTemplate(bytes.data(), bytes.size(), &read));
}

// A language module whose dialog says it has three controls where it has
// two: the dialog manager reads it within the resource and refuses it.
uint32_t Crc32(const std::string& bytes, size_t from) {
  // The common reflected CRC-32: it starts from all ones, takes the low bit first and inverts the
  // result at the end.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = from; i < bytes.size(); ++i) {
    // Without the cast, a byte of 0x80 or more could be sign-extended and flip the upper 24 bits
    // of the sum as well.
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value;
  // memcpy, because the offset need not be aligned for a uint32_t. The caller must make sure that
  // four bytes lie at that offset.
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Patches a copy of the built module instead of a bare template, so that the whole path through
// loading, finding and creating is tested.
TEST_F(DialogFixture, ADamagedTemplateOfALanguageModuleMakesNoDialog) {
  std::string bytes = testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/uires/UiTest.mui");
  ASSERT_GT(bytes.size(), 32u);
  // The word at 16 is the offset of the directory and the one at 12 its number of entries. Each
  // entry takes 16 bytes, so the third starts at directory + 32.
  size_t directory = U32At(bytes, 16);
  bool damaged = false;
  for (uint32_t i = 0; i < U32At(bytes, 12); ++i) {
    size_t entry = directory + 16 * i;
    // An entry starts with the resource's type, its id and the offset of its data; only the dialog
    // IDD_OUTSIDE is to be changed.
    if (U32At(bytes, entry) == 5 && U32At(bytes, entry + 4) == IDD_OUTSIDE) {
      // The count is a word at byte 8 of the template; its high byte is zero already, so writing
      // the low byte turns two into three.
      bytes[U32At(bytes, entry + 8) + 8] = 3;  // the control count
      damaged = true;
    }
  }
  // If no entry matched, the checks below would run on an intact template.
  ASSERT_TRUE(damaged);
  // The checksum at 28 covers everything from byte 32 on. It has to be computed after the patch,
  // so that the file agrees with its own checksum and the refusal comes from the template.
  uint32_t crc = Crc32(bytes, 32);
  std::memcpy(&bytes[28], &crc, 4);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\Damaged.mui"), bytes));
  HMODULE module = LoadLibraryExW(u"\\My Documents\\Damaged.mui", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const DLGTEMPLATE* dialogTemplate = static_cast<const DLGTEMPLATE*>(
      LockResource(LoadResource(module, FindResourceW(module, MAKEINTRESOURCEW(IDD_OUTSIDE), RT_DIALOG))));
  ASSERT_NE(dialogTemplate, nullptr);
  // Only a pointer is passed here, with no size: the limit for reading has to be found from the
  // pointer itself, as ResourceBytesFrom does.
  EXPECT_EQ(CreateDialogIndirectParamW(module, dialogTemplate, nullptr, LogProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_EQ(CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_OUTSIDE), nullptr, LogProc, 0), nullptr);
  // Another dialog of the same module still works, so the refusal concerns the one template and
  // not the module.
  HWND intact = CreateDialogParamW(module, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, LogProc, 0);
  EXPECT_NE(intact, nullptr);
  // This dialog was not made through Make, so TearDown does not know it. It goes before the module
  // it was made from is freed.
  DestroyWindow(intact);
  FreeLibrary(module);
}

// The head: style (0), extended style (4), count (8), x, y, cx (14), cy (16);
// then menu, class and title words; the first item starts at 24: style,
// extended style, x (32), y, cx (36), cy, id (40), class (0xFFFF, atom at 44).
INSTANTIATE_TEST_SUITE_P(Templates, DamagedTemplate,
                         testing::Values(Damage{"OneControlTooMany", 8, 3}, Damage{"AbsurdCount", 8, 60000},
                                         Damage{"NegativeWidth", 14, 0xFFF0},
                                         Damage{"NegativeControlWidth", 36, 0x8000},
                                         Damage{"UnknownClassAtom", 44, 0x0099}),
                         [](const testing::TestParamInfo<Damage>& info) { return info.param.name; });

// ResourceBytesFrom tells how many bytes are left from a pointer to the end of the resource it
// lies in. A pointer ten bytes in must give ten fewer, and memory outside the resources must give
// no answer.
TEST_F(DialogFixture, TemplateInsideAModuleIsReadOnlyWithinItsResource) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(platform::FindModuleResource(m_resources, RT_DIALOG, MAKEINTRESOURCEW(IDD_CONTROLS), &data, &size));
  DWORD left = 0;
  ASSERT_TRUE(platform::ResourceBytesFrom(data, &left));
  EXPECT_EQ(left, size);
  ASSERT_TRUE(platform::ResourceBytesFrom(data + 10, &left));
  EXPECT_EQ(left, size - 10);
  int local = 0;
  EXPECT_FALSE(platform::ResourceBytesFrom(&local, &left));  // the caller's own memory
}

// ---- Creating dialogs ----

TEST_F(DialogFixture, CreatesEveryControlInDialogUnitsWithTheTemplateFont) {
  HWND dialog = Make(IDD_CONTROLS);
  ASSERT_NE(dialog, nullptr);
  // The border's width serves as the screen's scale: 1 on a plain screen, 2 where everything is
  // drawn twice as large.
  int density = GetSystemMetrics(SM_CXBORDER);
  RECT client;
  GetClientRect(dialog, &client);
  // Four horizontal units are 6 pixels and eight vertical ones 13. At density 1 the client area is
  // 160 * 6 / 4 = 240 wide and 186 * 13 / 8 = 302 high, the fraction being dropped.
  EXPECT_EQ(client.right, 160 * 6 * density / 4);
  EXPECT_EQ(client.bottom, 186 * 13 * density / 8);
  RECT name = PlaceInDialog(dialog, IDC_NAME);
  EXPECT_EQ(name.left, 46 * 6 * density / 4);
  // The width is the distance between two converted edges, not a converted width: 234 - 69 = 165
  // at density 1. The two can differ through rounding: at x 1 and width 1 the edges are 1 and 3,
  // which is 2 pixels, while 1 * 6 / 4 is 1.
  EXPECT_EQ(name.right - name.left, (46 + 110) * 6 * density / 4 - 46 * 6 * density / 4);
  WCHAR className[32];
  for (int id : {IDC_LABEL, IDC_NAME, IDC_ICON, IDC_CHECK, IDC_LIST, IDC_SPINNER, IDOK}) {
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr) << id;
    GetClassNameW(control, className, 32);
    // The up-down control is left out of the font check.
    if (std::u16string(className) != u"msctls_updown32") {
      EXPECT_NE(SendMessageW(control, WM_GETFONT, 0, 0), 0) << id;
    }
  }
  EXPECT_NE(SendDlgItemMessageW(dialog, IDC_ICON, STM_GETICON, 0, 0), 0);  // loaded from the module
  // The test sets no buddy itself, so the link must come about while the dialog is created.
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_SPINNER, UDM_GETBUDDY, 0, 0),
            reinterpret_cast<LRESULT>(GetDlgItem(dialog, IDC_SPIN_LIST)));
}

TEST_F(DialogFixture, CreationSendsTheFontThenInitDialogAndFocusesTheFirstTabStop) {
  HWND dialog = Make(IDD_CONTROLS, LogProc, 77);
  ASSERT_NE(dialog, nullptr);
  HWND name = GetDlgItem(dialog, IDC_NAME);
  // The log also holds the other messages of creation, whose number and order are not the subject
  // here.
  m_log.KeepOnly({WM_SETFONT, WM_INITDIALOG});
  // The flags name the parameters to compare: none for WM_SETFONT, whose font handle the test does
  // not know, both for WM_INITDIALOG. There wParam is the control about to get the focus and
  // lParam is the 77 given at creation.
  EXPECT_SEQUENCE(m_log, std::vector<Expected>{{dialog, WM_SETFONT, 0, 0, 0},
                                               {dialog, WM_INITDIALOG, kWParam | kLParam,
                                                reinterpret_cast<WPARAM>(name), 77}});
  EXPECT_EQ(GetFocus(), name);
}

TEST_F(DialogFixture, ControlsOutsideTheDialogAreClipped) {
  HWND dialog = Make(IDD_OUTSIDE);
  ASSERT_NE(dialog, nullptr);
  RECT client;
  GetClientRect(dialog, &client);
  RECT wide = PlaceInDialog(dialog, IDC_WIDE);
  // A control that begins inside is cut at the client edge and keeps the part that shows; one
  // wholly outside shrinks to nothing at the bottom right corner.
  EXPECT_EQ(wide.right, client.right);
  EXPECT_GT(wide.right - wide.left, 0);
  RECT away = PlaceInDialog(dialog, IDC_AWAY);
  EXPECT_EQ(away.left, client.right);
  EXPECT_EQ(away.top, client.bottom);
  EXPECT_EQ(away.right - away.left, 0);
}

TEST_F(DialogFixture, AControlOfAnUnknownClassMakesNoDialog) {
  EXPECT_EQ(Make(IDD_UNKNOWN_CLASS), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // The failure comes while controls are being created, so the dialog window must not be left
  // behind. The class search would also find a dialog leaked by another test.
  EXPECT_EQ(FindWindowW(u"Dialog", nullptr), nullptr);
}

// ---- The modal loop ----

constexpr UINT kEndWith = WM_APP + 7;

// Ends a modal dialog in two ways: kEndWith carries the result in wParam, and a WM_COMMAND ends it
// with the id of the control that sent it.
INT_PTR CALLBACK EndsOnRequest(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG)
    return TRUE;
  if (message == kEndWith) {
    EndDialog(dialog, static_cast<INT_PTR>(wParam));
    return TRUE;
  }
  if (message == WM_COMMAND) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogFixture, DialogBoxRunsUntilEndDialogWithTheOwnerDisabled) {
  HWND owner = CreateWindowExW(0, u"Static", nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  m_windows.push_back(owner);
  struct Probe {
    HWND owner;
    // Starts as TRUE, so the check for a disabled owner fails if the procedure never gets to look.
    BOOL ownerEnabled = TRUE;
  } probe{owner};
  // The loop's first message: look at the owner, then end with 42.
  static Probe* s_probe = nullptr;
  // The lambda must capture nothing to convert to a DLGPROC, so it reaches the local probe through
  // a static pointer, set anew on each run.
  s_probe = &probe;
  auto procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      // Posted, not sent: the message is delivered only once the modal loop fetches it, and by
      // then the owner has to be disabled. Sent from here, it would arrive during creation.
      PostMessageW(dialog, kEndWith, 42, 0);
      return TRUE;
    }
    if (message == kEndWith) {
      s_probe->ownerEnabled = IsWindowEnabled(s_probe->owner);
      EndDialog(dialog, 42);
      return TRUE;
    }
    return FALSE;
  };
  const unsigned char* data = nullptr;
  DWORD size = 0;
  ASSERT_TRUE(platform::FindModuleResource(m_resources, RT_DIALOG, MAKEINTRESOURCEW(IDD_OUTSIDE), &data, &size));
  // The call returns only after EndDialog, with the value given there. By then the owner must be
  // enabled again and the dialog window gone.
  EXPECT_EQ(DialogBoxIndirectParamW(m_resources, reinterpret_cast<const DLGTEMPLATE*>(data), owner, procedure, 0), 42);
  EXPECT_FALSE(probe.ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(FindWindowW(u"Dialog", nullptr), nullptr);
}

TEST_F(DialogFixture, AQuitThatEndsTheModalLoopIsPostedAgain) {
  // The quit is requested before the dialog exists, so its loop meets WM_QUIT without any
  // EndDialog and the call answers 0.
  PostQuitMessage(5);
  EXPECT_EQ(DialogBoxParamW(m_resources, MAKEINTRESOURCEW(IDD_OUTSIDE), nullptr, EndsOnRequest, 0), 0);
  MSG msg;
  // The outer loop must still see the quit, with its exit code 5. PM_REMOVE also takes it out of
  // the queue, where it would end the loop of a later test.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(DialogFixture, DialogBoxOfAMissingTemplateAnswersMinusOne) {
  // A dialog that could not be made answers -1, which differs from the 0 of a loop ended by a
  // quit.
  EXPECT_EQ(DialogBoxParamW(m_resources, MAKEINTRESOURCEW(999), nullptr, EndsOnRequest, 0), -1);
}

// ---- Keyboard navigation ----

struct KeyCase {
  const char* name;
  int focusId;      // where the focus is
  WPARAM key;
  int defaultId;    // DM_SETDEFID first, when not 0
  int focusAfter;   // the control that has the focus afterwards, or 0
  int command;      // the WM_COMMAND the dialog gets, or 0
};

class DialogKeys : public DialogFixture, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, MoveTheFocusOrPressAButton) {
  const KeyCase& key = GetParam();
  HWND dialog = Make(IDD_CONTROLS);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  if (key.defaultId)
    SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(key.defaultId), 0);
  HWND focus = GetDlgItem(dialog, key.focusId);
  SetFocus(focus);
  // Cleared after SetFocus, so that the log holds only what the key causes and not the focus
  // change that prepares it.
  m_log.Clear();
  MSG msg{focus, WM_KEYDOWN, key.key, 1, 0, {0, 0}};
  // The message is handed over directly and never queued. TRUE is expected for each key, also for
  // the arrow that the list handles itself: IsDialogMessageW has then dispatched it, and the
  // caller must not do so again.
  EXPECT_TRUE(IsDialogMessageW(dialog, &msg));
  if (key.focusAfter) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, key.focusAfter));
  }
  // Presses only: the controls also report their focus with WM_COMMAND.
  std::vector<int> pressed;
  // The id is checked along with BN_CLICKED because radio buttons report clicks too: the Down case
  // moves to IDC_HIGH and must still count as no press.
  for (const user_test::Logged& entry : m_log.Entries()) {
    if (entry.message == WM_COMMAND && HIWORD(entry.wParam) == BN_CLICKED &&
        (LOWORD(entry.wParam) == IDOK || LOWORD(entry.wParam) == IDCANCEL))
      pressed.push_back(LOWORD(entry.wParam));
  }
  // Compares the whole list, so a button pressed twice fails as well as one not pressed at all.
  EXPECT_EQ(pressed, key.command ? std::vector<int>{key.command} : std::vector<int>{});
}

// Up from IDC_LOW lands on IDC_HIGH because arrows go round within the group, as Tab goes round
// from IDOK to IDC_NAME. Enter presses the focused button if there is one, here IDCANCEL although
// IDOK is the default; from the edit control it presses the default button.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeys,
    testing::Values(KeyCase{"TabGoesToTheNextTabStop", IDC_NAME, VK_TAB, 0, IDC_CHECK, 0},
                    KeyCase{"TabGoesRound", IDOK, VK_TAB, 0, IDC_NAME, 0},
                    KeyCase{"DownChecksTheNextRadio", IDC_LOW, VK_DOWN, 0, IDC_HIGH, 0},
                    KeyCase{"UpStaysInTheGroup", IDC_LOW, VK_UP, 0, IDC_HIGH, 0},
                    KeyCase{"EnterPressesTheDefaultButton", IDC_NAME, VK_RETURN, 0, IDC_NAME, IDOK},
                    KeyCase{"EnterPressesTheFocusedButton", IDCANCEL, VK_RETURN, 0, IDCANCEL, IDCANCEL},
                    KeyCase{"EnterFollowsSetDefId", IDC_NAME, VK_RETURN, IDCANCEL, IDC_NAME, IDCANCEL},
                    KeyCase{"EscapeCancels", IDC_CHECK, VK_ESCAPE, 0, IDC_CHECK, IDCANCEL},
                    KeyCase{"ArrowsInTheListAreTheList", IDC_LIST, VK_DOWN, 0, IDC_LIST, 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(DialogFixture, ArrowsCheckAutomaticRadioButtons) {
  HWND dialog = Make(IDD_CONTROLS);
  ASSERT_NE(dialog, nullptr);
  // Gives the pair a known state first, so that both the clearing of one button and the checking
  // of the other are seen as effects of the key.
  CheckRadioButton(dialog, IDC_LOW, IDC_HIGH, IDC_LOW);
  HWND low = GetDlgItem(dialog, IDC_LOW);
  SetFocus(low);
  MSG msg{low, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
  IsDialogMessageW(dialog, &msg);
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOW), UINT(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_HIGH), UINT(BST_CHECKED));
}

TEST_F(DialogFixture, MessagesOfOtherWindowsAreNotTheDialogs) {
  HWND dialog = Make(IDD_OUTSIDE);
  HWND other = Make(IDD_OUTSIDE);
  // Both dialogs come from the same template, so only the window in the message tells them apart.
  // FALSE leaves the message to the caller for dispatching.
  MSG msg{other, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageW(dialog, &msg));
}

// ---- The dialog procedure's answers ----

INT_PTR CALLBACK AnswersNotify(HWND dialog, UINT message, WPARAM, LPARAM) {
  // The return value only says that the message was handled; the answer for the sender is stored
  // in DWL_MSGRESULT before returning.
  if (message == WM_NOTIFY) {
    SetWindowLongW(dialog, DWL_MSGRESULT, 1234);
    return TRUE;
  }
  // The colour messages are an exception: the brush is the procedure's own result and goes
  // straight to the sender.
  if (message == WM_CTLCOLORSTATIC)
    return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
  return message == WM_INITDIALOG;
}

TEST_F(DialogFixture, HandledMessagesAnswerDwlMsgResultOrTheProceduresOwnResult) {
  HWND dialog = Make(IDD_OUTSIDE, AnswersNotify);
  ASSERT_NE(dialog, nullptr);
  NMHDR header{dialog, 1, 0};
  EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&header)), 1234);
  EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORSTATIC, 0, 0), reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
  // The procedure answers 0 to this message, so the reply comes from the dialog's default
  // handling.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), 0);  // no default button in this template
}

TEST_F(DialogFixture, DefaultButtonFollowsSetDefId) {
  HWND dialog = Make(IDD_CONTROLS);
  // The low word holds the button's id and the high word the mark DC_HASDEFID, so a dialog without
  // a default button can answer plain 0.
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
  // The default look moves with the id: the old button loses its style and the new one gains it,
  // or two buttons would appear as the default.
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

// ---- Reading and writing controls ----

struct NumberCase {
  const char* name;
  const WCHAR* text;
  BOOL isSigned;
  UINT value;
  BOOL translated;
};

class DialogNumbers : public DialogFixture, public testing::WithParamInterface<NumberCase> {};

TEST_P(DialogNumbers, ReadBack) {
  HWND dialog = Make(IDD_CONTROLS);
  SetDlgItemTextW(dialog, IDC_NAME, GetParam().text);
  // Neither TRUE nor FALSE, so a flag that the call leaves untouched fails the comparison below.
  BOOL translated = 2;
  EXPECT_EQ(GetDlgItemInt(dialog, IDC_NAME, &translated, GetParam().isSigned), GetParam().value);
  EXPECT_EQ(translated, GetParam().translated);
}

// Text that is no number, or is out of range, gives 0 with a FALSE flag; only the flag tells this
// from a real 0. The limits are tried on both sides: 4294967295 is the last value to fit unsigned,
// and signed text may reach -2147483648 but not 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DialogNumbers,
    testing::Values(NumberCase{"Plain", u"42", FALSE, 42, TRUE}, NumberCase{"Negative", u"-7", TRUE, UINT(-7), TRUE},
                    NumberCase{"NegativeUnsigned", u"-7", FALSE, 0, FALSE},
                    NumberCase{"Blanks", u" 12 ", FALSE, 12, TRUE}, NumberCase{"Trailing", u"12a", FALSE, 0, FALSE},
                    NumberCase{"Empty", u"", TRUE, 0, FALSE},
                    NumberCase{"LargestUnsigned", u"4294967295", FALSE, 4294967295u, TRUE},
                    NumberCase{"TooLarge", u"4294967296", FALSE, 0, FALSE},
                    NumberCase{"SmallestSigned", u"-2147483648", TRUE, 0x80000000u, TRUE},
                    NumberCase{"SignedTooLarge", u"2147483648", TRUE, 0, FALSE}),
    [](const testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

TEST_F(DialogFixture, ItemHelpersReadAndWriteControls) {
  HWND dialog = Make(IDD_CONTROLS);
  // The value travels as a UINT; the last argument makes it be written as signed, so the text is
  // "-15" and not 4294967281.
  EXPECT_TRUE(SetDlgItemInt(dialog, IDC_NAME, UINT(-15), TRUE));
  WCHAR text[8];
  // The count leaves out the terminator: three characters for "-15". With room for only 3 the next
  // call keeps two, as the terminator takes the last place.
  EXPECT_EQ(GetDlgItemTextW(dialog, IDC_NAME, text, 8), 3u);
  EXPECT_EQ(std::u16string(text), u"-15");
  EXPECT_EQ(GetDlgItemTextW(dialog, IDC_NAME, text, 3), 2u);  // cut, terminated
  EXPECT_EQ(std::u16string(text), u"-1");
  // The buffer still holds "-1" from the call before, so the check below shows that a missing
  // control empties it.
  EXPECT_EQ(GetDlgItemTextW(dialog, 4711, text, 8), 0u);
  EXPECT_EQ(text[0], 0);

  EXPECT_TRUE(CheckRadioButton(dialog, IDC_LOW, IDC_HIGH, IDC_HIGH));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOW), UINT(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_HIGH), UINT(BST_CHECKED));
  EXPECT_TRUE(CheckDlgButton(dialog, IDC_THREE, BST_INDETERMINATE));
  EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_THREE), UINT(BST_INDETERMINATE));
  EXPECT_FALSE(CheckDlgButton(dialog, 4711, BST_CHECKED));
}

TEST_F(DialogFixture, DialogUnitsFollowTheScreensDensity) {
  int density = GetSystemMetrics(SM_CXBORDER);
  // The base units are the pixels of 4 horizontal and 8 vertical dialog units, with the width in
  // the low word.
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(6 * density, 13 * density));
  HWND dialog = Make(IDD_OUTSIDE);
  // At density 1, left 4 becomes 4 * 6 / 4 = 6 and top 8 becomes 8 * 13 / 8 = 13. The right and
  // bottom edges are twice as far out, so they give 12 and 26.
  RECT rect{4, 8, 8, 16};
  ASSERT_TRUE(MapDialogRect(dialog, &rect));
  EXPECT_EQ(rect.left, 6 * density);
  EXPECT_EQ(rect.top, 13 * density);
  EXPECT_EQ(rect.right, 12 * density);
  EXPECT_EQ(rect.bottom, 26 * density);
}

}  // namespace
