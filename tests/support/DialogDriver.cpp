/*
 * Keeps queues of scripts and message box answers that are used up while the test's own call is
 * blocked in modal code. WhenDialogRuns queues a script and starts a timer, whose callback takes
 * the front script; Answer takes the front answer and records what was asked. The queues are
 * shared by the whole process, so ResetDialogDriver must come between tests.
 */
#include "support/DialogDriver.h"

#include <vocel/testhooks.h>

#include <deque>

namespace dialog_test {
namespace {

std::deque<std::function<void(HWND)>> s_scripts;
std::deque<int> s_answers;
std::vector<std::string> s_asked;

void CALLBACK RunScript(HWND, UINT, UINT_PTR id, DWORD) {
  // Timers repeat, so this one is stopped before it can fire again in a loop the script starts.
  KillTimer(nullptr, id);
  // A reset clears the scripts but not their timers, so one can find the queue empty.
  if (s_scripts.empty())
    return;
  // Taken off the queue before it runs, since a script may queue another or open a further dialog.
  std::function<void(HWND)> script = std::move(s_scripts.front());
  s_scripts.pop_front();
  script(GetForegroundWindow());
}

int Answer(const device::MessageBoxRecord& box, void*) {
  s_asked.push_back(Utf8(box.text.c_str()) + "|" + Utf8(box.caption.c_str()));
  if (s_answers.empty())
    return IDCANCEL;
  const int answer = s_answers.front();
  s_answers.pop_front();
  return answer;
}

}  // namespace

void WhenDialogRuns(std::function<void(HWND)> script) {
  s_scripts.push_back(std::move(script));
  // A thread timer fires from the first loop that takes messages: the modal
  // loop of the dialog, whose window exists before its loop starts.
  SetTimer(nullptr, 0, 0, RunScript);
}

size_t PendingScripts() {
  return s_scripts.size();
}

void AnswerBoxes(std::vector<int> answers) {
  s_answers.assign(answers.begin(), answers.end());
  s_asked.clear();
  device::ClearMessageBoxes();
  device::SetMessageBoxAnswer(Answer, nullptr);
}

std::vector<std::string> AskedBoxes() {
  return s_asked;
}

void ResetDialogDriver() {
  s_scripts.clear();
  s_answers.clear();
  s_asked.clear();
  device::SetMessageBoxAnswer(nullptr, nullptr);
  device::ClearMessageBoxes();
}

void Command(HWND window, UINT id, UINT code, HWND control) {
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void PickListRow(HWND dialog, int list, int row) {
  HWND control = GetDlgItem(dialog, list);
  SendMessageW(control, LB_SETCURSEL, row, 0);
  // LB_SETCURSEL sends no notification by itself, so the parent is told here.
  Command(dialog, list, LBN_SELCHANGE, control);
}

void TypeInto(HWND edit, const std::u16string& text) {
  for (char16_t c : text)
    SendMessageW(edit, WM_CHAR, c, 0);
}

// A null text gives an empty string. U+00E9 becomes C3 A9, and U+20AC becomes E2 82 AC.
std::string Utf8(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) {
    const char16_t c = *text;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string TextOf(HWND window) {
  WCHAR text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return Utf8(text);
}

}  // namespace dialog_test
