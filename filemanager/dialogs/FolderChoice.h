// Asking the user for a folder (Copy To, Move To, Browse Folder): one seam,
// so that the file list and the files view do not depend on how the
// question is asked, and tests answer it.
#pragma once

#include <windows.h>

// path: MAX_PATH characters: the folder to start at (may be empty), then
// the chosen one; initialFolder may be empty. FALSE when nothing was chosen.
typedef BOOL (*FolderChooser)(HWND owner, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder);

BOOL ChooseFolder(HWND owner, UINT titleId, WCHAR* path, const WCHAR* initialFolder);
// Browse Folder's question: the folder dialog also offers the Recycle Bin.
BOOL ChooseFolderToOpen(HWND owner, UINT titleId, WCHAR* path);
// The item of a folder the dialog chose: the Recycle Bin comes back under
// its name, which no folder of the file system has. Null when none.
struct ShellItem;
ShellItem* FolderItemOfChoice(const WCHAR* path);
// Replaces the chooser (null: the program's own); for tests.
void SetFolderChooser(FolderChooser chooser);
