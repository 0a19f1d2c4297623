// The library's own confirmation questions (UiObjectId 7): the replace and
// the operation dialogs, used when an owner hands out ConfirmOptions.
// One static object; UI thread only.
#pragma once

#include <windows.h>

#include "filemanager/operations/ShellCommands.h"

class OperationConfirm {
 public:
  // Answers request under options (kConfirmOptionCount entries, non-zero =
  // ask): 1 yes, 0 no. Sets the request's answer field (the bits that hold
  // for all later questions, or kAnswerCancel) and, for a delete, its
  // kAskUseRecycleBin bit from the dialog's box.
  virtual int Confirm(ConfirmRequest* request, const DWORD* options) = 0;
  // Does nothing: the object lives for the process.
  virtual HRESULT Release() = 0;

 protected:
  ~OperationConfirm() = default;
};

OperationConfirm* GetOperationConfirm();

// The answer bits that options give without asking (step one of Confirm).
DWORD AnswerWithoutAsking(DWORD what, const DWORD* options);
