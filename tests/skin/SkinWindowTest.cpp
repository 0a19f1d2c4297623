/*
 * Creates real windows through SkinWindow and checks their class, control id, user data, message
 * forwarding, docking and lifetime. A plain top-level window serves as the parent, and a small
 * sink stands in for the owner and counts the one message it answers. The tests send messages
 * synchronously, so each result can be checked right after the call. Tests that use a parent
 * destroy it at the end, which takes its child windows along.
 */
#include "skin/SkinWindow.h"

#include <gtest/gtest.h>

namespace {

struct CountingSink : SkinMessageSink {
  bool HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT* result) override {
    // Returning false leaves a message to the default handling. The sink must do this for
    // everything but its own message, since it also gets those sent while the window is destroyed.
    if (msg != WM_USER + 7)
      return false;
    ++seen;
    *result = 42;
    return true;
  }
  int seen = 0;
};

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeParent() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = ParentProc;
  windowClass.lpszClassName = u"SkinWindowParent";
  // Registering fails from the second test on because the class already exists. The result is
  // ignored, as the first registration still serves CreateWindowExW.
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, u"SkinWindowParent", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                         nullptr, nullptr);
}

TEST(SkinWindow, CreatesWindowsOfOneClassAndForwardsToOwner) {
  HWND parent = MakeParent();
  SkinWindow first, second;
  ASSERT_NE(nullptr, first.Create(WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, parent, 110));
  ASSERT_NE(nullptr, second.Create(WS_POPUP, 0, 0, 40, 30, nullptr, 0));
  WCHAR name[64] = {};
  ASSERT_GT(GetClassNameW(first.Handle(), name, 64), 0);
  EXPECT_EQ(std::u16string(u"SkinContainerClass"), std::u16string(name));
  EXPECT_EQ(110, GetDlgCtrlID(first.Handle()));
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(&first), GetWindowLongW(first.Handle(), GWL_USERDATA));
  // Without an owner the default handling answers.
  EXPECT_EQ(0, SendMessageW(first.Handle(), WM_USER + 7, 0, 0));
  CountingSink sink;
  first.owner = &sink;
  EXPECT_EQ(42, SendMessageW(first.Handle(), WM_USER + 7, 0, 0));
  EXPECT_EQ(1, sink.seen);
  // This destroys the window of first while sink still exists. As the last local declared, sink
  // goes out of scope before first does.
  DestroyWindow(parent);
}

TEST(SkinWindow, UndocksAsHiddenPopupAndDocksAsVisibleChild) {
  HWND parent = MakeParent();
  SkinWindow window;
  ASSERT_NE(nullptr, window.Create(WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, parent, 110));
  window.SetParent(nullptr);
  // Comparing the whole style also proves that WS_VISIBLE and WS_CHILD are gone, not just that
  // WS_POPUP was added.
  EXPECT_EQ(static_cast<DWORD>(WS_POPUP), static_cast<DWORD>(GetWindowLongW(window.Handle(), GWL_STYLE)));
  EXPECT_FALSE(IsWindowVisible(window.Handle()));
  EXPECT_EQ(nullptr, GetParent(window.Handle()));
  window.SetParent(parent);
  EXPECT_EQ(parent, GetParent(window.Handle()));
  EXPECT_TRUE(IsWindowVisible(window.Handle()));
  EXPECT_TRUE(GetWindowLongW(window.Handle(), GWL_STYLE) & WS_CHILD);
  const HWND handle = window.Handle();
  {
    // A second window is created and destroyed here to show that its destructor leaves the first
    // one's handle alone.
    SkinWindow temporary;
    temporary.Create(WS_POPUP, 0, 0, 1, 1, nullptr, 0);
  }
  EXPECT_TRUE(IsWindow(handle));
  DestroyWindow(parent);
}

TEST(SkinWindow, DestructorDestroysItsWindow) {
  HWND handle = nullptr;
  {
    SkinWindow window;
    handle = window.Create(WS_POPUP, 0, 0, 10, 10, nullptr, 0);
    ASSERT_TRUE(IsWindow(handle));
  }
  EXPECT_FALSE(IsWindow(handle));
}

}  // namespace
