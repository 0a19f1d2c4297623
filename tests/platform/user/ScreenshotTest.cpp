// Golden screenshots of the platform's own drawing: a dialog with each basic
// control, a pop-up menu, a soft-key bar and a message box, on the 240x320
// and the 480x640 screen. A changed picture is written beside the test
// output (see ScreenSupport.h); the other tests check the logic.

#include <gtest/gtest.h>
#include <windows.h>

#include <aygshell.h>
#include <commctrl.h>
#include <vocel/testhooks.h>

#include "../helpers/uires/UiTest.h"
#include "support/ScreenSupport.h"

#include <string>
#include <vector>

namespace {

using testing_support::ExpectScreen;
using testing_support::PaintPending;
using testing_support::PumpUntilIdle;

// Carries a Shot pointer in lParam. Numbers from WM_APP up are left to applications, so no system
// message can be mistaken for it.
constexpr UINT kShoot = WM_APP + 1;
constexpr WCHAR kBackdropClass[] = u"ScreenshotBackdrop";

// One test parameter: a screen size with the expected hash of each scene on it. The rows of
// kScreens are filled by position, so a new or moved field has to be matched in both rows.
struct Screen {
  int width;
  int height;
  // Expected hashes, by scene.
  uint64_t dialog;
  uint64_t menu;
  uint64_t softKeys;
  uint64_t messageBox;
};

const Screen kScreens[] = {
    {240, 320, 0xbfc76ac5ca98dbd5ull, 0x8582f2b3420d4f1aull, 0x508fcae6e00b1844ull, 0x3b46b18766543d97ull},
    {480, 640, 0xaf5663a9ab476267ull, 0x569f754044690119ull, 0xa9bb0394d3c12055ull, 0xd2aef8980738c4ceull},
};

// GoogleTest finds this by its name and argument type and prints the size in failure messages
// instead of the raw bytes.
void PrintTo(const Screen& screen, std::ostream* out) {
  *out << screen.width << "x" << screen.height;
}

std::string NameOf(const Screen& screen, const char* scene) {
  return std::string(scene) + "-" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

// A picture to be taken from inside a callback. The callbacks get a bare pointer to it, so the
// object must live until the modal call that triggers them has returned.
struct Shot {
  std::string name;
  uint64_t expected;
  bool taken = false;
};

void Take(Shot* shot) {
  ExpectScreen(shot->name, shot->expected);
  // Set whatever the comparison gave: it shows that the callback ran at all. Without it, a test
  // whose callback was never reached would pass.
  shot->taken = true;
}

// A full-screen white window that owns what the scenes show; kShoot takes
// the picture of the menu while its loop runs.
LRESULT CALLBACK BackdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted. Without it WM_PAINT would come again and again
    // and the queue would never run dry.
    HDC hdc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    FillRect(hdc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(window, &paint);
    return 0;
  }
  if (message == kShoot) {
    // WM_PAINT comes only once no posted message is left, and the Escape that closes the menu is
    // already queued behind this one. The highlight must therefore be drawn here, or the picture
    // would show an older state.
    PaintPending();
    Take(reinterpret_cast<Shot*>(lParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

INT_PTR CALLBACK FillControls(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG)
    return FALSE;
  SetDlgItemTextW(dialog, IDC_NAME, u"Recording 1");
  CheckDlgButton(dialog, IDC_CHECK, BST_CHECKED);
  CheckDlgButton(dialog, IDC_THREE, BST_INDETERMINATE);
  // Clears every radio button from IDC_LOW to IDC_HIGH, then checks the last.
  CheckRadioButton(dialog, IDC_LOW, IDC_HIGH, IDC_HIGH);
  for (const WCHAR* text : {u"Speech", u"Music", u"Voice memo", u"Dictation", u"Lecture"})
    SendDlgItemMessageW(dialog, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // List positions count from zero, so 1 selects the second entry.
  SendDlgItemMessageW(dialog, IDC_LIST, LB_SETCURSEL, 1, 0);
  for (const WCHAR* text : {u"8 kHz", u"16 kHz", u"44 kHz"})
    SendDlgItemMessageW(dialog, IDC_SPIN_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendDlgItemMessageW(dialog, IDC_SPIN_LIST, LB_SETCURSEL, 1, 0);
  return TRUE;  // the focus goes to the name, all of it selected
}

// Each test runs once per row of kScreens. Windows put into m_windows are destroyed by TearDown,
// even when an assertion leaves the test early.
class Screenshot : public testing::TestWithParam<Screen> {
 protected:
  void SetUp() override {
    // Returning from SetUp doesn't keep the test body from running, so the flag tells each test to
    // return at once. Nothing has been loaded or registered by then.
    if (!testing_support::RunsOnScreen(GetParam().width, GetParam().height)) {
      m_elsewhere = true;
      return;
    }
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
    WNDCLASSW backdrop = {};
    backdrop.lpfnWndProc = BackdropProc;
    backdrop.lpszClassName = kBackdropClass;
    RegisterClassW(&backdrop);
    testing_support::ClearScreen(RGB(255, 255, 255));
  }

  void TearDown() override {
    for (HWND window : m_windows) {
      if (IsWindow(window))
        DestroyWindow(window);
    }
    // A class can't be unregistered while a window of it exists, so the windows go first and their
    // last messages are handled before the class does.
    PumpUntilIdle();
    UnregisterClassW(kBackdropClass, nullptr);
  }

  HWND Backdrop() {
    HWND window = CreateWindowExW(0, kBackdropClass, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    m_windows.push_back(window);
    return window;
  }

  bool m_elsewhere = false;
  HMODULE m_resources = nullptr;
  std::vector<HWND> m_windows;
};

TEST_P(Screenshot, DialogWithEachControl) {
  if (m_elsewhere)
    return;
  HWND dialog = CreateDialogParamW(m_resources, MAKEINTRESOURCEW(IDD_CONTROLS), nullptr, FillControls, 0);
  ASSERT_NE(dialog, nullptr) << GetLastError();
  m_windows.push_back(dialog);
  ShowWindow(dialog, SW_SHOW);
  PumpUntilIdle();
  ExpectScreen(NameOf(GetParam(), "dialog"), GetParam().dialog);
}

TEST_P(Screenshot, PopupMenu) {
  if (m_elsewhere)
    return;
  HWND owner = Backdrop();
  PumpUntilIdle();
  HMENU menu = LoadMenuW(m_resources, MAKEINTRESOURCEW(IDM_POPUP));
  ASSERT_NE(menu, nullptr);
  // Down twice highlights "Save"; the picture is taken inside the menu's loop.
  Shot shot{NameOf(GetParam(), "menu"), GetParam().menu};
  // TrackPopupMenuEx doesn't return until the menu closes, so all its input has to be queued
  // beforehand and in this order. The Escape comes last to end the loop; without it the test would
  // hang.
  PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
  PostMessageW(owner, kShoot, 0, reinterpret_cast<LPARAM>(&shot));
  PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
  // The border width serves as the scale of the screen: with a border of 2 pixels the menu opens
  // at 40, 60 instead of 20, 30.
  int density = GetSystemMetrics(SM_CXBORDER);
  // With TPM_RETURNCMD the result is the chosen command, and 0 means that the menu was cancelled,
  // here by the Escape.
  EXPECT_EQ(TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RETURNCMD, 20 * density, 30 * density, owner, nullptr), 0);
  // The menu belongs to no window, so nothing else would free it. Its submenu goes with it.
  DestroyMenu(menu);
  EXPECT_TRUE(shot.taken);
}

TEST_P(Screenshot, SoftKeyBar) {
  if (m_elsewhere)
    return;
  SHMENUBARINFO bar = {};
  bar.cbSize = sizeof bar;
  bar.hwndParent = Backdrop();
  bar.nToolBarId = IDR_BAR;
  bar.hInstRes = m_resources;
  ASSERT_TRUE(SHCreateMenuBar(&bar));
  // Shows one key in its disabled look, so the picture covers that state too.
  SendMessageW(bar.hwndMB, TB_ENABLEBUTTON, IDM_SAVE, FALSE);
  PumpUntilIdle();
  ExpectScreen(NameOf(GetParam(), "softkeys"), GetParam().softKeys);
}

// Stands in for the user: takes the picture, then gives the answer that MessageBoxW returns to the
// test.
int ShootBox(const device::MessageBoxRecord&, void* context) {
  Take(static_cast<Shot*>(context));
  return IDNO;
}

TEST_P(Screenshot, MessageBox) {
  if (m_elsewhere)
    return;
  HWND owner = Backdrop();
  PumpUntilIdle();
  Shot shot{NameOf(GetParam(), "messagebox"), GetParam().messageBox};
  device::SetMessageBoxAnswer(ShootBox, &shot);
  EXPECT_EQ(MessageBoxW(owner, u"Delete the recording \"Memo 3\" for good?", u"Recordings",
                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  // The hook holds a pointer to the local shot, which would dangle if a later test showed a
  // message box.
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_TRUE(shot.taken);
}

INSTANTIATE_TEST_SUITE_P(Screens, Screenshot, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<Screen>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the hyphenated form of NameOf wouldn't do.
                           return "Screen" + std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
