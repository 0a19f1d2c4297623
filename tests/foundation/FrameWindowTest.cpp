// The frame window: its class, title and icons, the commands that end it,
// the end of the program's loop when it goes, and the layout of its view
// between the soft-key bar and the tool bar.

#include <gtest/gtest.h>
#include <windows.h>

#include "foundation/FrameWindow.h"
#include "foundation/ResourceStrings.h"
#include "platform/helpers/uires/UiTest.h"
#include "support/ScreenSupport.h"

#include <string>

namespace {

constexpr WCHAR kFrameClass[] = u"TestFrameClass";

// Counts the calls of OnDetached, so a test can check that the frame hears of its window's end
// exactly once.
class TestFrame : public FrameWindow {
 public:
  void OnDetached() override { ++detached; }
  int detached = 0;
};

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    // Starts from an idle queue, so that a message left by an earlier test is not taken for one of
    // this test's.
    testing_support::PumpUntilIdle();
    m_resources = testing_support::LoadUiResources();
    ASSERT_NE(m_resources, nullptr);
  }
  void TearDown() override {
    // The frame's end posts the quit of the program's loop.
    MSG msg;
    // PeekMessageW hands out WM_QUIT like any other message, so the loop runs until the queue is
    // empty. The quit is dropped here, or it would end the loop of a later test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT)
        DispatchMessageW(&msg);
    }
  }

  // Dispatches whatever is queued ahead of the quit and takes the quit out, so a second call
  // returns false. Only a quit with exit code 0 counts.
  bool QuitIsQueued() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT)
        return msg.wParam == 0;
      DispatchMessageW(&msg);
    }
    return false;
  }

  HMODULE m_resources = nullptr;
};

TEST_F(Frame, CreatesItsClassAndATitledWindow) {
  {
    // The inner block makes the frame's destructor run before the class is looked up again at the
    // end.
    TestFrame frame;
    ASSERT_TRUE(frame.Create(m_resources, kFrameClass, IDS_TEST_TITLE, 0, FALSE));
    WNDCLASSW registered = {};
    ASSERT_TRUE(GetClassInfoW(m_resources, kFrameClass, &registered));
    EXPECT_EQ(registered.lpfnWndProc, CommonWindowProc);
    EXPECT_EQ(registered.style, UINT(CS_HREDRAW | CS_VREDRAW));
    EXPECT_NE(registered.hIcon, nullptr);
    WCHAR title[32];
    GetWindowTextW(frame.Handle(), title, 32);
    EXPECT_EQ(std::u16string(title), u"Test Frame");
    EXPECT_TRUE(IsWindowVisible(frame.Handle()));
    TestFrame second;
    EXPECT_FALSE(second.Create(m_resources, kFrameClass, IDS_TEST_TITLE, 0, TRUE));  // the class is taken
    // The window has to go before the frame does, because Windows does not unregister a class that
    // still has a window.
    DestroyWindow(frame.Handle());
  }
  WNDCLASSW gone = {};
  EXPECT_FALSE(GetClassInfoW(m_resources, kFrameClass, &gone));  // the destructor gave it back
}

struct Ending {
  const char* name;
  UINT message;
  WPARAM wParam;
};

// Frame already is a testing::Test, so only the parameter interface is added to it.
class FrameEnding : public Frame, public testing::WithParamInterface<Ending> {};

TEST_P(FrameEnding, DestroysTheFrameAndEndsTheProgramsLoop) {
  TestFrame frame;
  ASSERT_TRUE(frame.Create(m_resources, kFrameClass, IDS_TEST_TITLE, 0, TRUE));
  // Kept in a local, since the frame may no longer hold the handle once its window is destroyed.
  HWND window = frame.Handle();
  // SendMessageW returns after the message is handled, so the window must be gone by the next
  // line. The quit is only posted and has to be looked for in the queue.
  SendMessageW(window, GetParam().message, GetParam().wParam, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(frame.detached, 1);
  EXPECT_TRUE(QuitIsQueued());
}

INSTANTIATE_TEST_SUITE_P(Endings, FrameEnding,
                         testing::Values(Ending{"ExitCommand", WM_COMMAND, kExitCommand},
                                         Ending{"CloseCommand", WM_COMMAND, IDCLOSE},
                                         Ending{"Close", WM_CLOSE, 0}),
                         [](const testing::TestParamInfo<Ending>& info) { return info.param.name; });

TEST_F(Frame, TheViewFillsTheFrameAboveTheSoftKeysAndTheToolBar) {
  // This global is pointed at the test's resources for the bar created below and put back at the
  // end for the tests that follow.
  HINSTANCE saved = ResourceInstance;
  ResourceInstance = m_resources;
  TestFrame frame;
  ASSERT_TRUE(frame.Create(m_resources, kFrameClass, IDS_TEST_TITLE, 0, FALSE));
  // Created hidden and 5 by 5, so the size and visibility checked below can only come from the
  // frame.
  HWND view = CreateWindowExW(0, u"Static", nullptr, WS_CHILD, 0, 0, 5, 5, frame.Handle(), nullptr, nullptr,
                              nullptr);
  frame.SetView(view);
  ASSERT_TRUE(frame.Bar().Create(IDR_BAR_AS_MENU, frame.Handle(), FALSE));
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  int bar = GetSystemMetrics(SM_CYMENU);
  int border = GetSystemMetrics(SM_CYBORDER);
  frame.LayoutView(nullptr);
  RECT place;
  GetWindowRect(view, &place);
  EXPECT_EQ(place.right - place.left, width);
  EXPECT_EQ(place.bottom - place.top, height - bar);
  EXPECT_TRUE(IsWindowVisible(view));

  HWND toolWindow = CreateWindowExW(0, u"Static", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, frame.Handle(),
                                    nullptr, nullptr, nullptr);
  FrameToolBar toolBar{nullptr, toolWindow};
  frame.SetToolBar(&toolBar);
  // A frame that changes its size lays its view out again.
  SetWindowPos(frame.Handle(), nullptr, 0, 0, width, height - 10, SWP_NOZORDER);
  // The view gives up the bar's height but gets one border back as overlap. With a height of 320,
  // a bar of 26 and a border of 1, that is 320 - 10 - 26 + 1 = 285; the tool bar then runs from
  // 283 to 309.
  int viewHeight = height - 10 - bar + border;  // the frame no longer reaches the screen's bottom
  GetWindowRect(view, &place);
  EXPECT_EQ(place.bottom - place.top, viewHeight);
  GetWindowRect(toolWindow, &place);
  EXPECT_EQ(place.left, -GetSystemMetrics(SM_CXBORDER));
  EXPECT_EQ(place.top, viewHeight - 2 * border);
  EXPECT_EQ(place.bottom - place.top, bar);
  // The tool bar starts one border left of the frame and is three borders wider, so it reaches
  // past both sides. With a width of 240 and a border of 1 it runs from -1 to 242.
  EXPECT_EQ(place.right - place.left, width + 3 * GetSystemMetrics(SM_CXBORDER));

  NMHDR notice{toolWindow, 1, kToolBarNotify};
  EXPECT_EQ(SendMessageW(frame.Handle(), WM_NOTIFY, 1, reinterpret_cast<LPARAM>(&notice)), 0);
  // The frame was given the address of a local, so the tool bar is taken away before the window is
  // destroyed.
  frame.SetToolBar(nullptr);
  DestroyWindow(frame.Handle());
  ResourceInstance = saved;
}

}  // namespace
