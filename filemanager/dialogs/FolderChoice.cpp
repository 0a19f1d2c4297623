/*
 * Asks the user for a folder and turns the answer into a shell item. Both public questions go
 * through Choose, which loads the title and calls either the chooser set by SetFolderChooser or
 * the given default dialog. The defaults differ in one flag, which adds the Recycle Bin, and both
 * fill a parameter record for ShowFolderDialog. The chosen path comes back in the caller's buffer,
 * which must hold MAX_PATH characters, and FolderItemOfChoice can then make an item from it.
 */
#include "filemanager/dialogs/FolderChoice.h"

#include "filemanager/dialogs/FileDialogs.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/ResourceStrings.h"

namespace {

// The file manager's folder dialog; it starts at the folder path holds.
BOOL RunFolderDialog(HWND owner, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder, DWORD flags) {
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = owner;
  params.hInstance = GetModuleHandleW(nullptr);
  params.lpstrFile = path;
  params.nMaxFile = MAX_PATH;
  params.lpstrInitialDir = initialFolder;
  params.lpstrTitle = title;
  params.Flags = flags;
  return ShowFolderDialog(&params, nullptr);
}

BOOL FolderDialog(HWND owner, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder) {
  return RunFolderDialog(owner, title, path, initialFolder, 0);
}

// With the Recycle Bin as a second root, for opening a folder: the bin's
// files are restored from the list.
BOOL FolderOrBinDialog(HWND owner, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder) {
  return RunFolderDialog(owner, title, path, initialFolder, kFolderRecycleBin);
}

// While non-null, it replaces the default dialog of both questions, until
// SetFolderChooser(nullptr).
FolderChooser g_chooser = nullptr;

BOOL Choose(FolderChooser dialog, HWND owner, UINT titleId, WCHAR* path, const WCHAR* initialFolder) {
  WCHAR title[64];
  LoadResString(titleId, title, 64);
  FolderChooser chooser = g_chooser ? g_chooser : dialog;
  return chooser(owner, title, path, initialFolder ? initialFolder : u"");
}

}  // namespace

BOOL ChooseFolder(HWND owner, UINT titleId, WCHAR* path, const WCHAR* initialFolder) {
  return Choose(&FolderDialog, owner, titleId, path, initialFolder);
}

BOOL ChooseFolderToOpen(HWND owner, UINT titleId, WCHAR* path) {
  // The one buffer serves as result and as initial folder, so a chooser that writes path changes
  // initialFolder too.
  return Choose(&FolderOrBinDialog, owner, titleId, path, path);
}

// The caller owns the returned item. The bin is tried when path has no file attributes, and its
// item is freed when its display path differs from path, ignoring case. Otherwise the item is made
// from the path, or null is returned.
ShellItem* FolderItemOfChoice(const WCHAR* path) {
  ShellItem* bin = nullptr;
  if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
      GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin) == 0 && bin) {
    WCHAR binPath[MAX_PATH] = {};
    bin->folder->GetDisplayNameOf(bin, kDisplayFullPath, binPath, MAX_PATH);
    if (_wcsicmp(binPath, path) == 0)
      return bin;
    FreeShellItem(bin);
  }
  ShellItem* item = nullptr;
  return ItemFromPath(path, &item) == 0 ? item : nullptr;
}

void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }
