#include "app/FolderChoice.h"

#include "foundation/ResourceStrings.h"

namespace {

// FIXME: the file manager's folder dialog answers here once it exists;
// until then no folder can be chosen.
BOOL NoFolderDialog(HWND, const WCHAR*, WCHAR* path, const WCHAR*) {
  if (path)
    path[0] = 0;
  return FALSE;
}

FolderChooser g_chooser = nullptr;

}  // namespace

BOOL ChooseFolder(HWND owner, UINT titleId, WCHAR* path, const WCHAR* initialFolder) {
  WCHAR title[64];
  LoadResString(titleId, title, 64);
  FolderChooser chooser = g_chooser ? g_chooser : &NoFolderDialog;
  return chooser(owner, title, path, initialFolder ? initialFolder : u"");
}

void SetFolderChooser(FolderChooser chooser) { g_chooser = chooser; }
