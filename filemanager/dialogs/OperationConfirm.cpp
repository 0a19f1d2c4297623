// The library's own confirmation questions.

#include "filemanager/dialogs/OperationConfirm.h"

#include "filemanager/dialogs/ConfirmOperationDialog.h"
#include "filemanager/dialogs/ConfirmReplaceDialog.h"
#include "foundation/WindowHelpers.h"

namespace {

// Bits of a question that are no question of their own.
constexpr DWORD kQuestionModifiers = kAskUseRecycleBin | kAskDeleteForGood;

// The dialog's result, with kAskUseRecycleBin from the operation dialog's
// box; *forAll tells whether the answer holds for all.
int RunConfirmDialog(const ConfirmRequest* request, BOOL* forAll) {
  // The foreground window becomes the dialog's parent and is read anew for each question.
  HWND parent = GetForegroundWindow();
  if (request->what & kAskReplace) {
    ConfirmReplaceDialog dialog(parent, request->path1, request->path2);
    int result = dialog.DoModal();
    *forAll = dialog.ForAll();
    return result;
  }
  ConfirmOperationDialog dialog(parent, request->path1, request->what);
  int result = dialog.DoModal();
  *forAll = dialog.ForAll();
  return result;
}

class LibraryOperationConfirm final : public OperationConfirm {
 public:
  // Fills in the request's answer and, after a delete dialog, its recycle bin bit, so callers have
  // to read the request back as well as the return value.
  int Confirm(ConfirmRequest* request, const DWORD* options) override;
  HRESULT Release() override { return 0; }
};

int LibraryOperationConfirm::Confirm(ConfirmRequest* request, const DWORD* options) {
  DWORD answer = AnswerWithoutAsking(request->what, options);
  request->answer = answer;
  // The modifiers have to go before the comparison, since AnswerWithoutAsking gives no bits for
  // them. With the delete question switched off, kAskDelete | kAskUseRecycleBin leaves kAskDelete,
  // which the answer covers, so no dialog appears.
  DWORD question = request->what & ~kQuestionModifiers;
  // Every remaining bit must be answered. A delete of a read-only file still asks when just the
  // read-only question is switched off, because kAskDelete stays open.
  if ((answer & question) == question)
    return 1;
  // ShowCursor keeps a display count, so this call and the one after the dialog have to stay
  // paired.
  ShowCursor(FALSE);
  BOOL forAll = FALSE;
  int result = RunConfirmDialog(request, &forAll);
  ShowCursor(TRUE);
  if (request->what & kAskDelete)
    request->what = (request->what & ~kAskUseRecycleBin) | (result & kAskUseRecycleBin);
  // The box's state shares the result with the button. It is saved in the request above and must
  // be cleared here, or a Yes with the box ticked would not equal kConfirmYes.
  result &= ~static_cast<int>(kAskUseRecycleBin);
  PumpMessages();
  // A negative result counts as Cancel, so the operation does not go ahead without a valid answer.
  if (result == kConfirmCancel || result < 0) {
    request->answer = kAnswerCancel;
    return 0;
  }
  // This holds for No as well as Yes. Without it the answer keeps the bits that the options gave.
  if (forAll)
    request->answer = request->what;
  return result == kConfirmYes ? 1 : 0;
}

}  // namespace

DWORD AnswerWithoutAsking(DWORD what, const DWORD* options) {
  DWORD answer = 0;
  // Either bit marks the file as protected, and the answer then carries both, so one option
  // governs the two cases.
  BOOL protectedFile = (what & (kAskRom | kAskReadOnly)) != 0;
  if (what & kAskDelete) {
    if (!options[kOptionFolderNotEmpty] && (what & kAskFolderNotEmpty))
      answer = kAskFolderNotEmpty;
    if (!options[kOptionReadOnly] && protectedFile)
      answer |= kAskRom | kAskReadOnly;
    if (!options[kOptionDelete])
      answer |= kAskDelete;
  } else if (what & kAskReplace) {
    if (!options[kOptionReadOnly] && protectedFile)
      answer = kAskRom | kAskReadOnly;
    if (!options[kOptionReplace])
      answer |= kAskReplace;
  }
  return answer;
}

// The object is built on the first call and each call returns the same pointer; callers do not
// delete it.
OperationConfirm* GetOperationConfirm() {
  static LibraryOperationConfirm s_confirm;
  return &s_confirm;
}
