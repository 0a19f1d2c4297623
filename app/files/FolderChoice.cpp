/*
 * Asks the user for a folder through a replaceable chooser function, with the file manager's
 * dialog as the default.
 */
#include "app/files/FolderChoice.h"

#include "filemanager/dialogs/FileDialogs.h"
#include "foundation/ResourceStrings.h"

namespace {

// The file manager's folder dialog; it starts at the folder path holds.
BOOL FolderDialog(HWND owner, const WCHAR* title, WCHAR* path, const WCHAR* initialFolder) {
  FileDialogParams params = {};
  params.lStructSize = sizeof params;
  params.hwndOwner = owner;
  params.hInstance = GetModuleHandleW(nullptr);
  params.lpstrFile = path;
  // The caller's buffer must hold MAX_PATH characters: its real size is not known here.
  params.nMaxFile = MAX_PATH;
  params.lpstrInitialDir = initialFolder;
  params.lpstrTitle = title;
  return ShowFolderDialog(&params, nullptr);
}

FolderChooser g_chooser = nullptr;

}  // namespace

BOOL ChooseFolder(HWND owner, UINT titleId, WCHAR* path, const WCHAR* initialFolder) {
  WCHAR title[64];
  LoadResString(titleId, title, 64);
  FolderChooser chooser = g_chooser ? g_chooser : &FolderDialog;
  // A chooser gets an empty string, not null, when the caller names no initial folder.
  return chooser(owner, title, path, initialFolder ? initialFolder : u"");
}

// Null brings the default dialog back.
void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }
