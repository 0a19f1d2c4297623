// The state of the command that the library's command object runs: what
// the file operations of FileOp work on. One per command object; it
// lives as long as the object, and each command starts it afresh. UI
// thread only.
#pragma once

#include <windows.h>

#include "filemanager/operations/ShellCommands.h"

class RecycleSession;
struct ShellItem;

constexpr DWORD kCopyBufferBytes = 32768;
constexpr DWORD kTempNameChars = 265;

class CommandState {
 public:
  CommandState();
  ~CommandState();
  CommandState(const CommandState&) = delete;
  CommandState& operator=(const CommandState&) = delete;

  // Clears what one command leaves behind: masks, cancel, the bin choice
  // and the bar layout. A move counts as one by renaming until the set-up
  // finds otherwise.
  void StartCommand(UINT command);

  // Asks the owner (or the library's own dialogs, when the owner handed
  // out options) whether to go on; 1 yes, 0 no. A cancel sets cancelled.
  int Confirm(DWORD what, const WCHAR* path1, const WCHAR* path2);
  // Tells the owner of a change (unless there is none or it asked for no notices).
  void Notify(DWORD event, const WCHAR* item1, const WCHAR* item2);

  // The bin side of the delete that runs (made on first use, with the
  // recycle limit); null when there is no memory for it.
  RecycleSession* Recycling();
  // Makes what the bin side wrote durable and ends it, whatever the
  // storage says (FileOp::EndRecycling tells a failure).
  void EndRecycling();

  BYTE* copyBuffer;          // from the set-up to the operation end
  void* encryptionContext;   // while an encryption command runs
  DWORD copyBufferSize;
  DWORD yesToAll;
  DWORD noToAll;
  DWORD flags;               // kCmdFlag*
  DWORD moveByRename;
  DWORD recycleBinDisabled;
  DWORD recycleLimit;        // percent of a storage that its bin may take
  DWORD cancelled;
  DWORD permanentDelete;     // the user ticked "Do not use Recycle Bin"
  DWORD twoBars;
  DWORD largeFileSeen;
  DWORD successCount;        // files an encryption command did
  DWORD skipCount;           // files it left as they were
  void* obexConnection;
  WCHAR* tempName;           // kTempNameChars, on first use
  RecycleSession* recycleSession;  // owned; from the first recycled file to the operation end
  const DWORD* confirmOptions;  // null until asked; kNoConfirmOptions when the owner has none
  ShellItem* const* items;   // the caller's, outliving the object
  UINT count;
  UINT command;
  HWND owner;                // may be null: then nothing is sent or asked
  HWND progressWindow;

 private:
  void QueryConfirmOptions();
};

// confirmOptions once the owner answered that it hands out none.
extern const DWORD* const kNoConfirmOptions;
