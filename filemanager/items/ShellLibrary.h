// The file manager library's entry points: set-up and shutdown, the
// allocator and image-list getters, the special items and the item for a
// path.
#pragma once

#include <windows.h>

struct ShellItem;
class ZipFolderSupport;

// Special folder ids of GetSpecialFolderItem.
constexpr int kSpecialFolderRoot = 0;
constexpr int kSpecialFolderRecycleBin = 10;
constexpr int kSpecialFolderNetwork = 18;

// Loads the language when instance is given (the program passes null: it
// loaded it already), makes the ZIP support and puts back power time-outs
// that a long operation of an earlier run left suspended.
void InitShellLibrary(HINSTANCE instance, const WCHAR* appKeyName, const WCHAR* languageFolder);
// Frees what InitShellLibrary made, and the language module when asked.
void ExitShellLibrary(BOOL freeLanguage);

// A duplicate of the library image list that the caller destroys, or null.
HIMAGELIST GetShellImageList();

// The root (id 0) or the Recycle Bin (id 10) item, absolute; -1 (and a
// null item) for any other id. Fetching has no side effects.
int GetSpecialFolderItem(HWND window, int folderId, ShellItem** item);
// The absolute item of a path; -1 when none could be made.
int ItemFromPath(const WCHAR* path, ShellItem** item);

// The registry root item of the outside TRegShell library, when that
// library is loaded in the process; -1 otherwise.
int GetRegistryRootItem(ShellItem** item);

// The library's ZIP support; null outside InitShellLibrary/ExitShellLibrary.
ZipFolderSupport* GetZipFolderSupport();
