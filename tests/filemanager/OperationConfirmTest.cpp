// The library's own confirmation questions: answers the options give
// without asking, and the two dialogs answered through their soft keys.

#include "filemanager/ConfirmDialog.h"
#include "filemanager/OperationConfirm.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// The two tables differ in their first four entries; the last one is 0 in both.
const DWORD kAskNothing[kConfirmOptionCount] = {0, 0, 0, 0, 0};
const DWORD kAskEverything[kConfirmOptionCount] = {1, 1, 1, 1, 0};

TEST(OperationConfirm, OptionsThatAskNothingAnswerYesWithoutADialog) {
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete | kAskFolderNotEmpty | kAskUseRecycleBin, 0,
                            u"\\a", nullptr, kConfirmRequestTail};
  EXPECT_EQ(GetOperationConfirm()->Confirm(&request, kAskNothing), 1);
  // The bin bit is a choice and not a question, so it stays in what and is left out of the answer.
  EXPECT_EQ(request.answer, kAskFolderNotEmpty | kAskDelete);
  EXPECT_TRUE(request.what & kAskUseRecycleBin) << "the bin choice stays as it was";
  request = {kConfirmRequestSize, kAskReplace | kAskReadOnly, 0, u"\\a", u"\\b", kConfirmRequestTail};
  EXPECT_EQ(GetOperationConfirm()->Confirm(&request, kAskNothing), 1);
  // The answer also holds kAskRom, which the request did not ask about, so it can be wider than
  // what.
  EXPECT_EQ(request.answer, kAskRom | kAskReadOnly | kAskReplace);
}

struct DialogScript {
  UINT command;
  BOOL tickBox;  // ticks "Do not use Recycle Bin" before answering
  std::u16string message;
  // Set once the command is posted, so a later tick does not answer a second time.
  bool answered = false;
};
// A timer callback takes no context argument, so the script reaches AnswerDialog through this
// pointer.
DialogScript* s_script = nullptr;

// Answers the dialog that the modal loop shows, from inside that loop.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = GetActiveWindow();
  // The tick may come before the dialog is active; the timer is then left running and the next
  // tick tries again.
  if (!dialog || !s_script || s_script->answered)
    return;
  KillTimer(nullptr, timer);
  WCHAR text[1024] = u"";
  GetDlgItemTextW(dialog, 4213, text, 1024);
  s_script->message = text;
  if (s_script->tickBox)
    CheckDlgButton(dialog, 4214, BST_CHECKED);
  s_script->answered = true;
  // Posted and not sent, so this callback returns before the dialog handles the command.
  PostMessageW(dialog, WM_COMMAND, s_script->command, 0);
}

int AskThroughDialog(ConfirmRequest* request, DialogScript* script) {
  s_script = script;
  // The timer has to be set first, because Confirm does not return until the dialog is answered.
  SetTimer(nullptr, 0, 1, AnswerDialog);
  int result = GetOperationConfirm()->Confirm(request, kAskEverything);
  s_script = nullptr;
  return result;
}

TEST(OperationConfirm, DeleteDialogAsksAndCarriesTheBinChoice) {
  std::u16string path = u"\\My Documents\\Recordings\\2026\\December\\a long name of a file.wav";
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete | kAskUseRecycleBin, 0, path.c_str(), nullptr,
                            kConfirmRequestTail};
  DialogScript yes{4202, FALSE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &yes), 1);
  ASSERT_TRUE(yes.answered);
  // The tail kept after the dots is 40 characters; starting one folder earlier, at \Recordings,
  // would make it 51.
  EXPECT_EQ(yes.message, u"Do you really want to delete file '...\\2026\\December\\a long name of a file.wav' ?");
  EXPECT_TRUE(request.what & kAskUseRecycleBin) << "the box left clear keeps the bin";
  EXPECT_EQ(request.answer, 0u);

  request.what = kAskDelete | kAskUseRecycleBin;
  DialogScript noForAll{4205, TRUE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &noForAll), 0);
  EXPECT_FALSE(request.what & kAskUseRecycleBin) << "the box ticked: no bin";
  // Command 4205 returns 0 and repeats the remaining question in the answer: with the bin bit
  // cleared, both fields hold kAskDelete.
  EXPECT_EQ(request.answer, request.what);

  DialogScript cancel{IDCANCEL, FALSE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &cancel), 0);
  EXPECT_EQ(request.answer, kAnswerCancel);
}

TEST(OperationConfirm, AFileInRomCannotBeDeletedFromTheDialog) {
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete | kAskRom, 0, u"\\Windows\\rom.dll", nullptr,
                            kConfirmRequestTail};
  DialogScript yes{4202, FALSE, u""};
  s_script = &yes;
  SetTimer(nullptr, 0, 1, AnswerDialog);
  // Yes does nothing; a later timer cancels.
  UINT_PTR cancelTimer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_NE(cancelTimer, 0u);
  EXPECT_EQ(GetOperationConfirm()->Confirm(&request, kAskEverything), 0);
  s_script = nullptr;
  EXPECT_EQ(yes.message, u"File '\\Windows\\rom.dll' is in ROM memory!\nYou cannot delete it.");
  EXPECT_EQ(request.answer, kAnswerCancel);
}

TEST(SetWindowTextTail, CutsAtASeparatorInTheTail) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  WCHAR text[64];
  SetWindowTextTail(window, u"\\short", 25);
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"\\short");
  // The whole path is 34 characters, over the limit of 25; the tail from \Folder is 21, so the cut
  // falls there.
  SetWindowTextTail(window, u"\\My Documents\\Folder\\file name.wav", 25);
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"...\\Folder\\file name.wav");
  DestroyWindow(window);
}

}  // namespace
