// The shell's file information and program start: SHGetFileInfo (icons from
// the system image lists, type names) and ShellExecuteEx.
#pragma once

#include "windows.h"

// ---- File information -------------------------------------------------------

typedef struct _SHFILEINFOW {
  HICON hIcon;      // SHGFI_ICON: a new icon the caller frees with DestroyIcon
  int iIcon;        // index in the system image list
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];  // at most 31 characters are filled in
} SHFILEINFOW, *LPSHFILEINFOW;
typedef SHFILEINFOW SHFILEINFO;

#define SHGFI_LARGEICON 0x000000000
#define SHGFI_SMALLICON 0x000000001
#define SHGFI_OPENICON 0x000000002
#define SHGFI_SHELLICONSIZE 0x000000004
#define SHGFI_PIDL 0x000000008
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_ICON 0x000000100
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_ICONLOCATION 0x000001000
#define SHGFI_EXETYPE 0x000002000
#define SHGFI_SYSICONINDEX 0x000004000
#define SHGFI_LINKOVERLAY 0x000008000
#define SHGFI_SELECTED 0x000010000

// What the shell knows of a file or folder. The path must exist unless
// SHGFI_USEFILEATTRIBUTES is given, which takes attributes as the item's
// (FILE_ATTRIBUTE_DIRECTORY: a folder) and answers for any name. With
// SHGFI_SYSICONINDEX the result is the system image list (small with
// SHGFI_SMALLICON, else large), shared and never destroyed; otherwise
// non-zero on success. Type names come from the file-type registrations
// (HKEY_CLASSES_ROOT), else "EXT File"; icons from a registration's
// DefaultIcon, else the shell's own pictures by kind of file.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags);
#define SHGetFileInfo SHGetFileInfoW

// ---- Starting programs and documents ----------------------------------------

#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // out: a value above 32 on success
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // out with SEE_MASK_NOCLOSEPROCESS; the caller closes it
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;
typedef SHELLEXECUTEINFOW SHELLEXECUTEINFO;

// Verb "open" (or none): a program (".exe", found as CreateProcessW finds
// it) starts with lpParameters as its whole command line; a document starts
// the program its file type names (the class's Shell\Open\Command under
// HKEY_CLASSES_ROOT, "%1" replaced by the document). The parameters are handed over as
// they stand: the caller quotes what must stay one argument.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
#define ShellExecuteEx ShellExecuteExW
