// The library's own confirmation questions: answers the options give
// without asking, and the two dialogs answered through their soft keys.

#include "filemanager/dialogs/ConfirmDialog.h"
#include "filemanager/dialogs/OperationConfirm.h"
#include "foundation/ResourceStrings.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// One value per confirm option. With all of them 0, Confirm is expected to answer by itself; the
// set below is the one that brings up a dialog.
const DWORD kAskNothing[kConfirmOptionCount] = {0, 0, 0, 0, 0};
const DWORD kAskEverything[kConfirmOptionCount] = {1, 1, 1, 1, 0};

// No timer is set here to answer a dialog, so if Confirm opened one, its modal loop would wait
// with nobody to close it.
TEST(OperationConfirm, OptionsThatAskNothingAnswerYesWithoutADialog) {
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete | kAskFolderNotEmpty | kAskUseRecycleBin, 0,
                            u"\\a", nullptr, kConfirmRequestTail};
  EXPECT_EQ(GetOperationConfirm()->Confirm(&request, kAskNothing), 1);
  EXPECT_EQ(request.answer, kAskFolderNotEmpty | kAskDelete);
  EXPECT_TRUE(request.what & kAskUseRecycleBin) << "the bin choice stays as it was";
  request = {kConfirmRequestSize, kAskReplace | kAskReadOnly, 0, u"\\a", u"\\b", kConfirmRequestTail};
  EXPECT_EQ(GetOperationConfirm()->Confirm(&request, kAskNothing), 1);
  // The ROM bit is expected in the answer although the request asked only about replacing and
  // read-only.
  EXPECT_EQ(request.answer, kAskRom | kAskReadOnly | kAskReplace);
}

// The first three members are filled by position, as in {4202, FALSE, u""}, so their order
// matters. command and tickBox go in; AnswerDialog writes the rest while the dialog is up.
struct DialogScript {
  UINT command;
  BOOL tickBox;  // ticks "Do not use Recycle Bin" before answering
  std::u16string message;
  bool answered = false;
  // What the dialog showed: the icons of its controls and its own.
  HICON operationIcon = nullptr;
  HICON firstIcon = nullptr;
  HICON secondIcon = nullptr;
  HICON ownIcon = nullptr;
  std::u16string firstInfo;
};
// A timer callback takes no argument of its own, so the script reaches it through this pointer. It
// points at a local of the running test and must be cleared before that local goes.
DialogScript* s_script = nullptr;

// Answers the dialog that the modal loop shows, from inside that loop.
void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = GetActiveWindow();
  // Ticks that come before the dialog is active leave the timer running, so the next one tries
  // again.
  if (!dialog || !s_script || s_script->answered)
    return;
  KillTimer(nullptr, timer);
  WCHAR text[1024] = u"";
  GetDlgItemTextW(dialog, 4213, text, 1024);
  // Copied now, because the same buffer is filled again with the text of 4209 below.
  s_script->message = text;
  auto iconOf = [dialog](int id) {
    return reinterpret_cast<HICON>(SendDlgItemMessageW(dialog, id, STM_GETICON, 0, 0));
  };
  s_script->operationIcon = iconOf(4212);
  s_script->firstIcon = iconOf(4200);
  s_script->secondIcon = iconOf(4201);
  s_script->ownIcon = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
  GetDlgItemTextW(dialog, 4209, text, 1024);
  s_script->firstInfo = text;
  if (s_script->tickBox)
    CheckDlgButton(dialog, 4214, BST_CHECKED);
  // Stops a tick already in the queue from answering twice, which matters when the dialog stays
  // open after the command.
  s_script->answered = true;
  // Posted, so this callback returns first and the dialog's own loop then handles the command,
  // with the box already ticked.
  PostMessageW(dialog, WM_COMMAND, s_script->command, 0);
}

// Confirm blocks until the dialog closes; the timer set before it fires inside that modal loop.
// Callers look at script->answered to know that a dialog really came up.
int AskThroughDialog(ConfirmRequest* request, DialogScript* script) {
  s_script = script;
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
  // The 64 characters of the path come out as 43: "..." and the last three parts, cut at a
  // separator.
  EXPECT_EQ(yes.message, u"Do you really want to delete file '...\\2026\\December\\a long name of a file.wav' ?");
  EXPECT_TRUE(request.what & kAskUseRecycleBin) << "the box left clear keeps the bin";
  // A plain Yes leaves no bits in the answer, while 4205 below gives back what was asked, less the
  // bin bit that the tick removed.
  EXPECT_EQ(request.answer, 0u);

  request.what = kAskDelete | kAskUseRecycleBin;
  DialogScript noForAll{4205, TRUE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &noForAll), 0);
  EXPECT_FALSE(request.what & kAskUseRecycleBin) << "the box ticked: no bin";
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
  // Set by hand because AskThroughDialog has room for one answer only, and this dialog needs a
  // second one to close.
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
  // Shows that it was the cancel that ended the dialog; had Yes closed it, the answer would
  // differ.
  EXPECT_EQ(request.answer, kAnswerCancel);
}

// LoadIconW hands out a shared handle for a resource, so icons can be compared by handle and must
// not be destroyed.
HICON ProgramIcon(UINT id) { return LoadIconW(ExeInstance, MAKEINTRESOURCEW(id)); }

TEST(OperationConfirm, DeleteDialogShowsTheWasteBinIcon) {
  ConfirmRequest request = {kConfirmRequestSize, kAskDelete, 0, u"\\a.wav", nullptr, kConfirmRequestTail};
  DialogScript skip{4204, FALSE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &skip), 0);
  ASSERT_TRUE(skip.answered);
  // Without this, a missing icon would let the comparison below pass as null against null.
  ASSERT_NE(ProgramIcon(4038), nullptr);
  EXPECT_EQ(skip.operationIcon, ProgramIcon(4038));
  EXPECT_EQ(skip.ownIcon, ProgramIcon(4037));
}

// The existing file shows its own shell icon; the new one, which is not
// there, keeps the default file icon.
TEST(OperationConfirm, ReplaceDialogShowsTheFilesIcons) {
  const WCHAR existing[] = u"\\old.wav";
  HANDLE file = CreateFileW(existing, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "RIFF", 4, &written, nullptr);
  CloseHandle(file);
  ConfirmRequest request = {kConfirmRequestSize, kAskReplace, 0, existing, u"\\gone.wav", kConfirmRequestTail};
  DialogScript skip{4204, FALSE, u""};
  EXPECT_EQ(AskThroughDialog(&request, &skip), 0);
  ASSERT_TRUE(skip.answered);
  ASSERT_NE(ProgramIcon(4037), nullptr);
  EXPECT_NE(skip.firstInfo, u"") << "the existing file was found";
  EXPECT_NE(skip.firstIcon, nullptr);
  EXPECT_NE(skip.firstIcon, ProgramIcon(4037)) << "the existing file's own icon";
  EXPECT_EQ(skip.secondIcon, ProgramIcon(4037));
  EXPECT_EQ(skip.ownIcon, ProgramIcon(4037));
}

TEST(SetWindowTextTail, CutsAtASeparatorInTheTail) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  WCHAR text[64];
  SetWindowTextTail(window, u"\\short", 25);
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"\\short");
  SetWindowTextTail(window, u"\\My Documents\\Folder\\file name.wav", 25);
  GetWindowTextW(window, text, 64);
  // The path has 34 characters, over the limit of 25. Cutting before "\Folder" leaves 21, and with
  // the three dots 24; keeping "\My Documents" too would not fit.
  EXPECT_EQ(std::u16string(text), u"...\\Folder\\file name.wav");
  DestroyWindow(window);
}

}  // namespace
