// The library's own confirmation questions.

#include "filemanager/OperationConfirm.h"

#include "filemanager/FileOp.h"

namespace {

// A dialog result may also carry the kAskUseRecycleBin bit, which Confirm takes off before it
// compares with these.
constexpr int kResultYes = 2;
constexpr int kResultNo = 8;
constexpr int kResultCancel = 1;
// Bits of a question that are no question of their own.
constexpr DWORD kQuestionModifiers = kAskUseRecycleBin | kAskDeleteForGood;

// FIXME: the replace and operation dialogs come with the dialog framework;
// until then a question that options leave open is answered no.
int RunConfirmDialog(ConfirmRequest*) {
  return kResultNo;
}

class LibraryOperationConfirm final : public OperationConfirm {
 public:
  int Confirm(ConfirmRequest* request, const DWORD* options) override;
  HRESULT Release() override { return 0; }
};

// Returns 1 to go ahead and 0 otherwise; kAnswerCancel in request->answer tells a cancel from a
// plain no.
int LibraryOperationConfirm::Confirm(ConfirmRequest* request, const DWORD* options) {
  DWORD answer = AnswerWithoutAsking(request->what, options);
  request->answer = answer;
  DWORD question = request->what & ~kQuestionModifiers;
  // Every part of the question must be settled by the options. One open part, such as a read-only
  // file in a delete that itself needs no asking, still brings up the dialog.
  if ((answer & question) == question)
    return 1;
  HCURSOR cursor = SetCursor(nullptr);
  int result = RunConfirmDialog(request);
  SetCursor(cursor);
  if (request->what & kAskDelete) {
    // For a delete, the recycle bin choice goes back to the caller in request->what, whatever the
    // answer was.
    request->what = (request->what & ~kAskUseRecycleBin) | (result & kAskUseRecycleBin);
  }
  result &= ~kAskUseRecycleBin;
  PumpPendingMessages();
  if (result == kResultCancel) {
    request->answer = kAnswerCancel;
    return 0;
  }
  return result == kResultYes ? 1 : 0;
}

}  // namespace

// A nonzero option means "ask", so a zero one puts its bits in the answer. Delete is looked at
// before replace, and a protected file sets both the ROM and read-only bits even if only one was
// asked; Confirm compares only the bits in question.
DWORD AnswerWithoutAsking(DWORD what, const DWORD* options) {
  DWORD answer = 0;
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

// One object serves all callers; its Release does nothing, so releasing it leaves it usable for
// the others.
OperationConfirm* GetOperationConfirm() {
  static LibraryOperationConfirm s_confirm;
  return &s_confirm;
}
