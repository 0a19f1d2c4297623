// What the library's command object shares with its owner window and with
// the dialogs: command numbers, the three owner messages and their records.
#pragma once

#include <windows.h>

#include <cstddef>

// Command numbers; a command's menu text is the string of the same number.
enum ShellCmd : UINT {
  kCmdCopy = 30001,
  kCmdMove = 30002,
  kCmdCreateShortcut = 30003,
  kCmdCreateProgramShortcut = 30004,
  kCmdRename = 30005,
  kCmdDelete = 30006,
  kCmdProperties = 30007,
  kCmdNewFolder = 30008,
  kCmdEncrypt = 30009,
  kCmdDecrypt = 30010,
  kCmdMapDrive = 30011,
  kCmdUnmapDrive = 30012,
  kCmdDuplicate = 30013,
  kCmdMail = 30017,
  kCmdSendEmpty = 30018,
  kCmdReceive = 30019,
  kCmdCompress = 30020,
  kCmdExtract = 30021,
  kCmdComment = 30022,
  kCmdVerifyArchive = 30023,
  kCmdFormat = 30024,
  kCmdSendInfrared = 30025,
  kCmdSendBluetooth = 30026,
  kCmdMoveAs = 30028,
  kCmdRestore = 30030,
  kCmdEmptyRecycleBin = 30031,
  kCmdCopyAs = 30032,
};
constexpr UINT kFirstShellCmd = 30001;
constexpr UINT kLastShellCmd = 30032;

// Messages the command object sends to its owner (wParam 0).
enum ShellMsg : UINT {
  kMsgConfirm = 0x7F01,              // lParam ConfirmRequest*; non-zero = yes
  kMsgChangeNotify = 0x7F02,         // lParam ShellChangeNotify*
  kMsgQueryConfirmOptions = 0x7F03,  // lParam DWORD* holding 0; see ConfirmOptions
};

// Flags of the command object (ShellFolder::GetUiObjectOf).
constexpr DWORD kCmdFlagNoProgress = 0x1;
constexpr DWORD kCmdFlagNoNotify = 0x2;
constexpr DWORD kCmdFlagNoConfirm = 0x4;   // every question counts as answered yes
constexpr DWORD kCmdFlagNotifyEach = 0x8;  // a notice for every copied or moved file

// The question of a ConfirmRequest.
constexpr DWORD kAskDelete = 0x00000001;
constexpr DWORD kAskReplace = 0x00000002;
constexpr DWORD kAskUseRecycleBin = 0x01000000;  // the "Do not use Recycle Bin" box starts and ends unticked
constexpr DWORD kAskRom = 0x10000000;
constexpr DWORD kAskReadOnly = 0x20000000;
constexpr DWORD kAskFolderNotEmpty = 0x40000000;
constexpr DWORD kAskDeleteForGood = 0x80000000;  // the bin is not offered
constexpr DWORD kAnswerCancel = 0xFFFFFFFF;

struct ConfirmRequest {
  DWORD size;  // 24 on the device
  DWORD what;
  DWORD answer;  // bits whose answer holds for all later questions, or kAnswerCancel
  const WCHAR* path1;  // the entry asked about (a replace: the existing destination)
  const WCHAR* path2;  // a replace: the file that would replace it
  DWORD tail;          // 16
};
constexpr DWORD kConfirmRequestSize = 24;
constexpr DWORD kConfirmRequestTail = 16;

// An owner's options: each non-zero entry means "ask".
enum ConfirmOption { kOptionFolderNotEmpty, kOptionReplace, kOptionDelete, kOptionReadOnly, kOptionNoBin };
constexpr int kConfirmOptionCount = 5;
// The owner sets the query's DWORD to this when it hands out options.
constexpr DWORD kConfirmOptionsBytes = 20;

// A change notice in the shell's layout.
struct ShellChangeNotify {
  DWORD reserved;  // 0
  DWORD size;      // 24 on the device
  DWORD event;
  DWORD flags;     // 1: the items are paths
  const WCHAR* item1;
  const WCHAR* item2;
  WORD tail;       // 16
  WORD reserved2;  // 0
};

// Events of ShellChangeNotify beyond the shell's own SHCNE_* numbers.
constexpr DWORD kEventFileGone = 0x00000004;
constexpr DWORD kEventFolderMade = 0x00000008;
constexpr DWORD kEventFolderGone = 0x00000010;
constexpr DWORD kEventFolderChanged = 0x00001000;
constexpr DWORD kEventFileRenamed = 0x00002000;
constexpr DWORD kEventSavePathChosen = 0x00200000;
constexpr DWORD kEventFileCopied = 0x01000000;
constexpr DWORD kEventFileMoved = 0x02000000;
