// The state of a running command: confirmations and change notices.

#include "filemanager/operations/CommandState.h"

#include "filemanager/dialogs/OperationConfirm.h"
#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleSession.h"

#include <new>

namespace {

const DWORD kNoOptionsMarker[kConfirmOptionCount] = {};

// Questions about a file that must never go unasked, whatever the flags.
constexpr DWORD kAlwaysAsk = kAskReadOnly | kAskRom;

}  // namespace

const DWORD* const kNoConfirmOptions = kNoOptionsMarker;

CommandState::CommandState()
    : copyBuffer(nullptr),
      encryptionContext(nullptr),
      copyBufferSize(0),
      yesToAll(0),
      noToAll(0),
      flags(0),
      moveByRename(0),
      recycleBinDisabled(0),
      recycleLimit(kDefaultRecyclePercent),
      cancelled(0),
      permanentDelete(0),
      twoBars(0),
      largeFileSeen(0),
      successCount(0),
      skipCount(0),
      obexConnection(nullptr),
      tempName(nullptr),
      recycleSession(nullptr),
      confirmOptions(nullptr),
      items(nullptr),
      count(0),
      command(0),
      owner(nullptr),
      progressWindow(nullptr) {}

CommandState::~CommandState() {
  delete[] copyBuffer;
  delete[] tempName;
  EndRecycling();
}

RecycleSession* CommandState::Recycling() {
  if (!recycleSession)
    recycleSession = new (std::nothrow) RecycleSession(recycleLimit);
  return recycleSession;
}

void CommandState::EndRecycling() {
  if (recycleSession)
    (void)recycleSession->Finish();
  delete recycleSession;
  recycleSession = nullptr;
}

void CommandState::StartCommand(UINT newCommand) {
  command = newCommand;
  yesToAll = 0;
  noToAll = 0;
  cancelled = 0;
  permanentDelete = 0;
  twoBars = 0;
  moveByRename = 1;
}

void CommandState::QueryConfirmOptions() {
  DWORD size = 0;
  LRESULT options = SendMessageW(owner, kMsgQueryConfirmOptions, 0, reinterpret_cast<LPARAM>(&size));
  confirmOptions = size == kConfirmOptionsBytes && options ? reinterpret_cast<const DWORD*>(options) : kNoConfirmOptions;
}

// Read-only and ROM files are asked about even when the caller wanted no
// questions: the flag must not turn into a silent overwrite or delete.
int CommandState::Confirm(DWORD what, const WCHAR* path1, const WCHAR* path2) {
  if ((flags & kCmdFlagNoConfirm) && !(what & kAlwaysAsk))
    return 1;
  if ((noToAll & what) == what)
    return 0;
  if ((yesToAll & what) == what)
    return 1;
  if (!owner)
    return 0;
  if (!confirmOptions)
    QueryConfirmOptions();
  ConfirmRequest request = {kConfirmRequestSize, what, 0, path1, path2, kConfirmRequestTail};
  BOOL isDelete = (what & kAskDelete) != 0;
  // Only a question that may use the bin carries the bin choice: one about
  // deleting for good must not switch the bin off for the later files.
  BOOL offersBin = isDelete && !(what & kAskDeleteForGood);
  int yes;
  if (confirmOptions != kNoConfirmOptions) {
    if (offersBin) {
      if (confirmOptions[kOptionNoBin])
        request.what |= kAskDeleteForGood;
      else if (!permanentDelete)
        request.what |= kAskUseRecycleBin;
    }
    yes = GetOperationConfirm()->Confirm(&request, confirmOptions);
    if (offersBin)
      permanentDelete = (request.what & kAskUseRecycleBin) ? 0 : 1;
  } else {
    yes = SendMessageW(owner, kMsgConfirm, 0, reinterpret_cast<LPARAM>(&request)) != 0;
  }
  if (progressWindow)
    SetForegroundWindow(progressWindow);
  if (request.answer == kAnswerCancel) {
    cancelled = 1;
    return 0;
  }
  if (yes && request.answer)
    yesToAll |= request.answer | (isDelete ? kAskDelete : 0);
  else if (!yes && request.answer)
    noToAll |= request.answer | (isDelete ? kAskFolderNotEmpty : 0);
  return yes ? 1 : 0;
}

void CommandState::Notify(DWORD event, const WCHAR* item1, const WCHAR* item2) {
  if (!owner || (flags & kCmdFlagNoNotify))
    return;
  ShellChangeNotify notice = {0, 24, event, 1, item1, item2, 16, 0};
  SendMessageW(owner, kMsgChangeNotify, 0, reinterpret_cast<LPARAM>(&notice));
}
