// Message boxes: each is recorded; a test's hook answers while the box is on
// the screen, the tests' switch answers with the default button, and
// otherwise the user answers in a modal loop, on any screen.

#include <gtest/gtest.h>
#include <vocel/input.h>
#include <vocel/testhooks.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One environment variable set (or, with null, removed) for a test's time.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    m_old = old ? old : "";
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  const char* m_name;
  bool m_had;
  std::string m_old;
};

struct DefaultAnswer {
  const char* name;
  UINT type;
  int expected;
};

void PrintTo(const DefaultAnswer& answer, std::ostream* out) { *out << answer.name; }

// The tests' switch: every box takes its default button at once.
class MessageBoxDefault : public testing::TestWithParam<DefaultAnswer> {
 protected:
  ScopedEnvironment m_answer{"VOCEL_MESSAGEBOX", "default"};
};

TEST_P(MessageBoxDefault, AnswersWithTheDefaultButton) {
  EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageBoxDefault,
    testing::Values(DefaultAnswer{"Ok", MB_OK | MB_ICONHAND, IDOK},
                    DefaultAnswer{"YesNo", MB_YESNO | MB_ICONQUESTION, IDYES},
                    DefaultAnswer{"YesNoSecond", MB_YESNO | MB_DEFBUTTON2, IDNO},
                    DefaultAnswer{"YesNoCancelThird", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                    DefaultAnswer{"OkThirdDoesNotExist", MB_OK | MB_DEFBUTTON3, IDOK},
                    DefaultAnswer{"RetryCancelSecond", MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
                    DefaultAnswer{"UnknownTypeActsAsOk", 0x0000000Eu, IDOK}),
    [](const testing::TestParamInfo<DefaultAnswer>& info) { return std::string(info.param.name); });

int AnswerNoAndCount(const device::MessageBoxRecord& box, void* context) {
  ++*static_cast<int*>(context);
  return IDNO;
}

TEST(MessageBox, RecordsEachBoxAndLetsTheHookAnswer) {
  device::ClearMessageBoxes();
  int calls = 0;
  device::SetMessageBoxAnswer(AnswerNoAndCount, &calls);
  HWND owner = reinterpret_cast<HWND>(0x1234);
  EXPECT_EQ(MessageBoxW(owner, u"Delete?", u"Vocel", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDNO);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_EQ(calls, 2);
  std::vector<device::MessageBoxRecord> boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].caption, u"Vocel");
  EXPECT_EQ(boxes[0].text, u"Delete?");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(boxes[0].threadId, GetCurrentThreadId());
  EXPECT_EQ(boxes[1].caption, u"Error");
  EXPECT_EQ(boxes[1].text, u"");
  device::ClearMessageBoxes();
  EXPECT_TRUE(device::MessageBoxes().empty());
}

int LookAtTheBox(const device::MessageBoxRecord& box, void* context) {
  HWND window = FindWindowW(u"Dialog", box.caption.c_str());
  *static_cast<bool*>(context) = window && IsWindowVisible(window) && GetDlgItem(window, IDYES) &&
                                 GetDlgItem(window, IDNO) && !GetDlgItem(window, IDCANCEL);
  return IDYES;
}

TEST(MessageBox, TheHookAnswersWhileTheBoxIsOnTheScreen) {
  bool shown = false;
  device::SetMessageBoxAnswer(LookAtTheBox, &shown);
  EXPECT_EQ(MessageBoxW(nullptr, u"Keep it?", u"Recording", MB_YESNO), IDYES);
  device::SetMessageBoxAnswer(nullptr, nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(FindWindowW(u"Dialog", u"Recording"), nullptr);
}

// ---- A box the user answers ----

struct UserAnswer {
  const char* name;
  UINT type;
  std::vector<WPARAM> keys;
  int expected;
};

void PrintTo(const UserAnswer& answer, std::ostream* out) { *out << answer.name; }

struct Typist {
  std::vector<WPARAM> keys;
  HWND owner;
  BOOL ownerEnabledMeanwhile = TRUE;
  HWND closeWindow = nullptr;  // asked to close once the box is up, in place of typing
  int closesWhileBoxUp = 0;
  int closes = 0;
};

Typist* g_typist = nullptr;

// Once the box is there: look at its owner and press the keys.
LRESULT CALLBACK TypistProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && g_typist) {
    HWND box = FindWindowW(u"Dialog", u"Question");
    if (box) {
      KillTimer(window, 1);
      g_typist->ownerEnabledMeanwhile = IsWindowEnabled(g_typist->owner);
      for (WPARAM key : g_typist->keys)
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
      if (g_typist->closeWindow)
        PostMessageW(g_typist->closeWindow, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  if (message == WM_CLOSE && g_typist) {
    ++g_typist->closes;
    if (HWND box = FindWindowW(u"Dialog", u"Question")) {
      ++g_typist->closesWhileBoxUp;
      EndDialog(box, 99);  // a wrong answer, so that the test ends
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The box waits for its user on every screen: on the desktop's window, and
// on a screen that stays in memory (VOCEL_DISPLAY=none), where the device
// tool's keys answer it.
class UserBoxes : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW typist = {};
    typist.lpfnWndProc = TypistProc;
    typist.lpszClassName = u"Typist";
    RegisterClassW(&typist);
  }
  void TearDown() override { UnregisterClassW(u"Typist", nullptr); }
  ScopedEnvironment m_noSwitch{"VOCEL_MESSAGEBOX", nullptr};
  ScopedEnvironment m_display{"VOCEL_DISPLAY", "none"};
};

class MessageBoxByUser : public UserBoxes, public testing::WithParamInterface<UserAnswer> {};

TEST_P(MessageBoxByUser, AnswersWithTheButtonTheKeysChoose) {
  HWND owner = CreateWindowExW(0, u"Typist", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  Typist typist{GetParam().keys, owner};
  g_typist = &typist;
  SetTimer(owner, 1, 10, nullptr);
  EXPECT_EQ(MessageBoxW(owner, u"Really?", u"Question", GetParam().type), GetParam().expected);
  g_typist = nullptr;
  EXPECT_FALSE(typist.ownerEnabledMeanwhile);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(FindWindowW(u"Dialog", u"Question"), nullptr);
  DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MessageBoxByUser,
    testing::Values(UserAnswer{"EnterTakesTheDefault", MB_YESNO, {VK_RETURN}, IDYES},
                    UserAnswer{"EnterTakesTheSecondDefault", MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
                    UserAnswer{"RightMovesToTheNextButton", MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},
                    UserAnswer{"EscapeOnAnOkBoxIsOk", MB_OK, {VK_ESCAPE}, IDOK},
                    UserAnswer{"EscapeCancels", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
                    UserAnswer{"EscapeWithoutCancelDoesNothing", MB_YESNO, {VK_ESCAPE, VK_RETURN}, IDYES}),
    [](const testing::TestParamInfo<UserAnswer>& info) { return std::string(info.param.name); });

// ---- The program closed under a box ----

struct CloseCase {
  const char* name;
  UINT type;
  int expected;
};

void PrintTo(const CloseCase& answer, std::ostream* out) { *out << answer.name; }

class MessageBoxClosing : public UserBoxes, public testing::WithParamInterface<CloseCase> {};

// A close asked of another window while a box is up takes the box away with
// the answer that does nothing, and reaches its window only once the code
// that asked has its answer (it may hold what the close waits for).
TEST_P(MessageBoxClosing, AnswersThenLetsTheCloseThrough) {
  HWND owner = CreateWindowExW(0, u"Typist", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  Typist typist{{}, owner};
  typist.closeWindow = owner;
  g_typist = &typist;
  SetTimer(owner, 1, 10, nullptr);
  EXPECT_EQ(MessageBoxW(owner, u"Really?", u"Question", GetParam().type), GetParam().expected);
  EXPECT_EQ(typist.closes, 0) << "the close came before the answer";
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&msg);
  g_typist = nullptr;
  EXPECT_EQ(typist.closes, 1);
  EXPECT_EQ(typist.closesWhileBoxUp, 0);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

INSTANTIATE_TEST_SUITE_P(Types, MessageBoxClosing,
                         testing::Values(CloseCase{"Ok", MB_OK, IDOK}, CloseCase{"OkCancel", MB_OKCANCEL, IDCANCEL},
                                         CloseCase{"YesNo", MB_YESNO, IDNO},
                                         CloseCase{"YesNoCancel", MB_YESNOCANCEL, IDCANCEL},
                                         CloseCase{"AbortRetryIgnore", MB_ABORTRETRYIGNORE, IDABORT}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

struct CloseTarget {
  const char* name;
  int target;  // 0 the box's owner, 1 the window its owner was opened over, 2 a window of its own
  bool answered;
};

void PrintTo(const CloseTarget& row, std::ostream* out) { *out << row.name; }

class MessageBoxCloseOf : public UserBoxes, public testing::WithParamInterface<CloseTarget> {};

// Only a close of what the box was raised for (its owner and the windows
// that owner was opened over) takes the box away; any other window closes
// at once while the box stays up for its user.
TEST_P(MessageBoxCloseOf, AnswersOnlyForTheOwnersChain) {
  HWND frame = CreateWindowExW(0, u"Typist", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  HWND owner = CreateWindowExW(0, u"Typist", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, frame, nullptr,
                               nullptr, nullptr);
  HWND other = CreateWindowExW(0, u"Typist", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr,
                               nullptr, nullptr);
  const HWND targets[] = {owner, frame, other};
  Typist typist{{}, owner};
  typist.closeWindow = targets[GetParam().target];
  g_typist = &typist;
  SetTimer(owner, 1, 10, nullptr);
  const int answer = MessageBoxW(owner, u"Really?", u"Question", MB_YESNO);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&msg);
  g_typist = nullptr;
  EXPECT_EQ(answer, GetParam().answered ? IDNO : 99);
  EXPECT_EQ(typist.closesWhileBoxUp, GetParam().answered ? 0 : 1);
  EXPECT_EQ(typist.closes, 1);
  DestroyWindow(other);
  DestroyWindow(owner);
  DestroyWindow(frame);
}

INSTANTIATE_TEST_SUITE_P(Windows, MessageBoxCloseOf,
                         testing::Values(CloseTarget{"Owner", 0, true}, CloseTarget{"WindowUnderTheOwner", 1, true},
                                         CloseTarget{"AnotherWindow", 2, false}),
                         [](const testing::TestParamInfo<CloseTarget>& info) { return std::string(info.param.name); });

// ---- A window opened over the box ----

// What reached the window the program opened while the box was up.
struct Later {
  HWND window = nullptr;
  int keys = 0;
  int taps = 0;
  bool typed = false;
};
Later* g_later = nullptr;

LRESULT CALLBACK LaterProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_later && message == WM_KEYDOWN)
    ++g_later->keys;
  if (g_later && message == WM_LBUTTONDOWN)
    ++g_later->taps;
  return DefWindowProcW(window, message, wParam, lParam);
}

// First: opens the window over the box and types and taps into it; next
// time: ends the box.
void CALLBACK OpenOverTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = FindWindowW(u"Dialog", u"Question");
  if (!box || !g_later)
    return;
  if (g_later->typed) {
    KillTimer(nullptr, timer);
    EndDialog(box, IDOK);
    return;
  }
  g_later->typed = true;
  g_later->window = CreateWindowExW(WS_EX_TOPMOST, u"Later", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                                    nullptr, nullptr, nullptr);
  SetFocus(g_later->window);
  keybd_event('A', 0, 0, 0);
  keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  device::InjectStylus(device::Stylus::Down, 5, 5);
  device::InjectStylus(device::Stylus::Up, 5, 5);
}

// The box holds the input against the windows behind it, not against one
// the program opened and activated over it meanwhile.
TEST_F(UserBoxes, AWindowOpenedOverTheBoxTakesItsOwnKeysAndTaps) {
  WNDCLASSW later = {};
  later.lpfnWndProc = LaterProc;
  later.lpszClassName = u"Later";
  RegisterClassW(&later);
  Later seen;
  g_later = &seen;
  SetTimer(nullptr, 0, 200, OpenOverTheBox);
  EXPECT_EQ(MessageBoxW(nullptr, u"Really?", u"Question", MB_OKCANCEL), IDOK);
  g_later = nullptr;
  EXPECT_EQ(seen.keys, 1);
  EXPECT_EQ(seen.taps, 1);
  DestroyWindow(seen.window);
  UnregisterClassW(u"Later", nullptr);
}

}  // namespace
