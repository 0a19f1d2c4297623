// Golden screenshots of the program's own controls at 240x320: the choice
// list on its second page, and a progress bar beside web links.

#include <gtest/gtest.h>

#include "foundation/ChoiceList.h"
#include "foundation/ControlClasses.h"
#include "foundation/ResourceStrings.h"
#include "support/ScreenSupport.h"

#include <commctrl.h>

#include <string>

namespace {

class ProgramControlScreenshot : public testing::Test {
 protected:
  void SetUp() override {
    // Returning from SetUp does not stop the test body, so the flag is kept and each test checks
    // it before touching m_parent, which is then still null.
    m_elsewhere = !testing_support::RunsOnScreen(240, 320);
    if (m_elsewhere)
      return;
    testing_support::ClearScreen(RGB(255, 255, 255));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"ScreenshotParent";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    m_parent = CreateWindowExW(0, u"ScreenshotParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, nullptr);
  }
  void TearDown() override {
    // Null when the screen did not fit or when the test has already destroyed the parent itself.
    if (m_parent)
      DestroyWindow(m_parent);
    testing_support::PumpUntilIdle();
  }

  bool m_elsewhere = false;
  HWND m_parent = nullptr;
};

TEST_F(ProgramControlScreenshot, ChoiceListOnItsSecondPage) {
  if (m_elsewhere)
    return;
  ChoiceList list;
  HICON icon = LoadIconW(nullptr, IDI_INFORMATION);
  // Twelve items, Setting A to Setting L, with the icon on every second one, so rows with and
  // without an icon are both drawn.
  for (int i = 0; i < 12; ++i) {
    const std::u16string text = u"Setting " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    list.AddItem(text.c_str(), i % 2 ? icon : nullptr);
  }
  const RECT rect{0, 0, 240, 320};
  ASSERT_TRUE(list.Create(u"static", WS_CHILD | WS_VISIBLE, &rect, nullptr, m_parent, 0));
  // Sent and not posted, so both keys are handled before the pump lets the list paint for the
  // picture.
  SendMessageW(list.Handle(), WM_KEYDOWN, '9', 0);
  SendMessageW(list.Handle(), WM_KEYDOWN, VK_DOWN, 0);
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("choicelist", 0xf0a25012a9702a49ull);
  // The window has to go before the local list object does; the parent would take it along only
  // later, in TearDown.
  DestroyWindow(list.Handle());
}

TEST_F(ProgramControlScreenshot, ProgressBarAndWebLinks) {
  if (m_elsewhere)
    return;
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit | kProgressCtrlClassBit));
  HWND bar = CreateWindowExW(0, kProgressCtrlClass, u"", WS_CHILD | WS_VISIBLE, 10, 10, 220, 20, m_parent, nullptr,
                             ResourceInstance, nullptr);
  HWND link = CreateWindowExW(0, kWebLinkClass, u"www.example.org", WS_CHILD | WS_VISIBLE, 10, 40, 220, 20, m_parent,
                              nullptr, ResourceInstance, nullptr);
  HWND centred = CreateWindowExW(0, kWebLinkClass, u"Write to us", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 70, 220, 20,
                                 m_parent, nullptr, ResourceInstance, nullptr);
  ASSERT_TRUE(bar && link && centred);
  // 100 lies halfway between 50 and 150, so the picture shows a half-filled bar.
  SendMessageW(bar, PBM_SETRANGE32, 50, 150);
  SendMessageW(bar, PBM_SETPOS, 100, 0);
  // One link has the focus and the other does not, so the picture covers both looks.
  SetFocus(centred);
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("progress-and-links", 0xf291d66d56d69f9aull);
  // The controls must be gone before their classes can be unregistered. The pointer is cleared so
  // that TearDown does not destroy the parent again.
  DestroyWindow(m_parent);
  m_parent = nullptr;
  UnregisterControlClasses();
}

}  // namespace
