// The library's open, save and select-folder dialogs, in place of the
// platform's common dialogs: full-screen dialogs driven by a parameter
// record in the common dialogs' layout, reporting to their owner with the
// common-dialog notifications and returning their results in the record.
// UI thread only.
//
// Results in lpstrFile:
// - one file (Open, Save) or a folder (Select Folder): its full path and a
//   second NUL; a path that does not fit nMaxFile with both NULs is
//   refused (the dialog says so and stays), nothing is written;
// - several files (Open with OFN_ALLOWMULTISELECT): the folder's path, NUL,
//   then each name and NUL, a final NUL; a file of another folder starts a
//   new group (folder, NUL, name, NUL). The text keeps 4 characters of
//   nMaxFile free; when an entry does not fit the list ends before it and
//   nMaxFile is set to 0.
// nFileOffset is the index after the first text's last '\', nFileExtension
// the index after the last '.' of that name (0 without).
#pragma once

#include <windows.h>

#include <cstddef>

// The hook of OFN_ENABLEHOOK: sees every message first; non-zero skips the
// dialog's own handling.
typedef UINT_PTR (*FileDialogHook)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The caller's record. Pointer fields follow the host's pointer size; the
// record belongs to the caller, who keeps its buffers alive while the
// dialog runs.
struct FileDialogParams {
  DWORD lStructSize;            // sizeof(FileDialogParams)
  HWND hwndOwner;               // gets the notifications; the dialog's parent
  HINSTANCE hInstance;          // module of lpTemplateName; set to the language module without one
  const WCHAR* lpstrFilter;     // description/pattern pairs, ended by an empty description; null: all files
  WCHAR* lpstrCustomFilter;     // not used
  DWORD nMaxCustFilter;         // not used
  DWORD nFilterIndex;           // 1-based (0 counts as 1); the folder dialog writes the item's kind here
  WCHAR* lpstrFile;             // in: the initial file or folder; out: the result
  DWORD nMaxFile;               // characters of lpstrFile; 0 after a multiple result that did not fit
  WCHAR* lpstrFileTitle;        // Save: the initial name; never written
  DWORD nMaxFileTitle;          // not used
  const WCHAR* lpstrInitialDir; // not used: the initial folder comes from lpstrFile
  const WCHAR* lpstrTitle;      // the dialog's title when non-empty
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const WCHAR* lpstrDefExt;     // not used
  LPARAM lCustData;             // see the flags; Open writes the number of chosen files here
  FileDialogHook lpfnHook;
  DWORD lpTemplateName;         // template id in hInstance; 0: the library's own dialog
};

// Flags of the Open and Save dialogs.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;   // Save: ask before replacing a file
constexpr DWORD OFN_SHOWHELP = 0x00000010;          // WM_HELP sends CDN_HELP (all dialogs)
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;        // lpfnHook sees every message (all dialogs)
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;  // Open
constexpr DWORD kSaveMultipleFiles = 0x00200000;    // Save: several files go to the chosen folder
constexpr DWORD kOpenShowHidden = 0x10000000;       // Open: hidden files shown from the start
constexpr DWORD kSaveNoMenuBar = 0x20000000;        // Save: the caller makes the menu bar

// Flags of the folder dialog (beside OFN_SHOWHELP and OFN_ENABLEHOOK).
constexpr DWORD kFolderNoNetwork = 0x00020000;
constexpr DWORD kFolderSelectCancelBar = 0x00100000;  // "Select"/"Cancel" only, no "New Folder"
constexpr DWORD kFolderShowZip = 0x01000000;          // archives listed and opened like folders
constexpr DWORD kFolderTypeIcons = 0x02000000;        // lCustData: a TreeTypeIcon table for the tree
constexpr DWORD kFolderRegistryRoot = 0x04000000;
constexpr DWORD kFolderRecycleBin = 0x08000000;
constexpr DWORD kFolderSubfoldersBox = 0x80000000;    // the "Select subfolders" check box

// Notifications: WM_NOTIFY with wParam kFileDialogNotifyId to hwndOwner; the
// owner's answer is the message's result.
constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);  // text: the new folder
constexpr UINT CDN_HELP = static_cast<UINT>(-605);
constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);        // text: lpstrFile; non-zero rejects
constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);
constexpr UINT kFileDialogNotifyId = 100;

// The record of the notifications; valid while the message is handled.
struct FileDialogNotify {
  NMHDR hdr;  // the dialog, kFileDialogNotifyId, the code
  FileDialogParams* lpOFN;
  WCHAR* pszFile;
};

// Each runs its dialog modally; TRUE when it ended with OK (and the owner
// accepted the result).
BOOL ShowOpenDialog(FileDialogParams* params);
BOOL ShowSaveDialog(FileDialogParams* params);
// subfolders (may be null): the check box's state in, and out on OK.
BOOL ShowFolderDialog(FileDialogParams* params, BOOL* subfolders);
// folder: a buffer of MAX_PATH holding the folder to make the new one in;
// on OK it holds the new (or already existing) folder's path.
BOOL ShowNewFolderDialog(WCHAR* folder, HWND owner);

// Sends the notification to params->hwndOwner: its answer (0 without owner).
LRESULT SendDialogNotify(HWND dialog, UINT code, FileDialogParams* params, WCHAR* text);
// Puts path into lpstrFile (unless it is lpstrFile already) with a second
// NUL, sets nFileOffset and nFileExtension and sends CDN_FILEOK. TRUE when
// the owner answered 0; FALSE when the path does not fit nMaxFile (nothing
// written, nothing sent) or the owner rejected it.
BOOL AcceptFileName(HWND dialog, FileDialogParams* params, const WCHAR* path);
// Adds each description of filter (null: the built-in one) to the list
// box with its pattern as item data, and selects entry filterIndex - 1
// (entry 0 below 1).
void FillFilterList(HWND listBox, const WCHAR* filter, DWORD filterIndex);
