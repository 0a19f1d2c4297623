// File-change notices of the shell: a window registers a folder and gets
// WM_FILECHANGEINFO for changes in it, made by any process of the device.
#pragma once

#include "win/types.h"

// lParam is a FILECHANGENOTIFY* that the window frees with
// SHChangeNotifyFree once it has read it.
#define WM_FILECHANGEINFO 0x8101

#define SHCNE_RENAMEITEM 0x00000001L
#define SHCNE_CREATE 0x00000002L
#define SHCNE_DELETE 0x00000004L
#define SHCNE_MKDIR 0x00000008L
#define SHCNE_RMDIR 0x00000010L
// A storage card was inserted: item 1 is its folder ("\Storage Card").
// Told to registrations of the device's root folder "\".
#define SHCNE_DRIVEADD 0x00000100L
#define SHCNE_ATTRIBUTES 0x00000800L
#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNE_UPDATEITEM 0x00002000L
#define SHCNE_RENAMEFOLDER 0x00020000L
#define SHCNE_ALLEVENTS 0x7FFFFFFFL

// dwItem1 and dwItem2 hold the device paths of the items.
#define SHCNF_PATH 0x0001

typedef struct _SHCHANGENOTIFYENTRY {
  DWORD dwEventMask;   // the SHCNE_* events wanted
  LPWSTR pszWatchDir;  // the folder (device path)
  BOOL fRecursive;     // also the folders below it
} SHCHANGENOTIFYENTRY;

// The items are pointers (to UTF-16 paths inside the same block), so they
// are pointer-sized here.
typedef struct _FILECHANGEINFO {
  DWORD cbSize;
  LONG wEventId;       // one SHCNE_* event
  ULONG uFlags;        // SHCNF_PATH
  DWORD_PTR dwItem1;   // the item (for a rename: its old path)
  DWORD_PTR dwItem2;   // a rename's new path, else 0
  DWORD dwAttributes;  // of the item as it is now (0 when it is gone)
  FILETIME ftModified;
  ULONG nFileSize;
} FILECHANGEINFO;

typedef struct _FILECHANGENOTIFY {
  DWORD dwRefCount;
  FILECHANGEINFO fci;
} FILECHANGENOTIFY;

// Adds a folder to what the window is told about (a window may register
// several). FALSE when the folder does not exist.
BOOL SHChangeNotifyRegister(HWND hwnd, SHCHANGENOTIFYENTRY* entry);
// Ends every registration of the window.
BOOL SHChangeNotifyDeregister(HWND hwnd);
void SHChangeNotifyFree(FILECHANGENOTIFY* notify);
