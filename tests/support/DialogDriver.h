// Drives modal dialogs from a test: a script runs inside the next modal
// loop, once its dialog is up, and message boxes are answered from a queue.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialog_test {

// Runs script(dialog) from inside the next message loop that starts (the
// modal loop of the dialog about to run); dialog is the foreground window.
// Scripts queue: each loop that starts takes the next one.
void WhenDialogRuns(std::function<void(HWND dialog)> script);
// Scripts not yet run.
size_t PendingScripts();

// Answers the next message boxes in order (IDYES, IDNO, ...); a box beyond
// the queue is answered with IDCANCEL and counts as unexpected. Every box
// asked is kept as "text|caption".
void AnswerBoxes(std::vector<int> answers);
std::vector<std::string> AskedBoxes();
// Forgets the scripts, answers and boxes of an earlier test, and lets boxes
// take their default button again; run before every test.
void ResetDialogDriver();

// WM_COMMAND id to window, sent.
void Command(HWND window, UINT id, UINT code = 0, HWND control = nullptr);
// Picks a row of a dialog's list box as the user does: the list tells its
// parent.
void PickListRow(HWND dialog, int list, int row);
// Types the text into an edit control, a character at a time.
void TypeInto(HWND edit, const std::u16string& text);
// The text of a window as UTF-8.
std::string TextOf(HWND window);
std::string Utf8(const WCHAR* text);

}  // namespace dialog_test
