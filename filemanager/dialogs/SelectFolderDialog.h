// The Select Folder dialog: the folder tree with My Device (and, as the
// flags ask, the Recycle Bin and the registry root); OK hands the selected
// folder's path to the owner. An optional check box "Select subfolders"
// answers the caller's flag; the key 1 toggles it.
#pragma once

#include <commctrl.h>

#include "filemanager/dialogs/FileDialog.h"

class FolderTreeView;

class SelectFolderDialog : public FileDialog {
 public:
  // subfolders (may be null): the check box's state in, and out on OK.
  SelectFolderDialog(FileDialogParams* params, BOOL* subfolders);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
  void OnDestroy() override;
  void Layout() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL MakeTree();
  void AddRoots();
  void SelectInitialFolder();
  void WatchTopFolders();
  void ReloadKeepingSelection();
  HTREEITEM NodeOfPath(const WCHAR* path) const;
  HTREEITEM SelectedNode() const;
  BOOL SelectedPath(WCHAR* path) const;
  void NewFolder();
  void Finish();
  void ToggleSubfolders();
  static LRESULT CALLBACK TreeKeyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  BOOL* m_subfolders;
  BOOL m_subfoldersChecked = FALSE;
  FolderTreeView* m_tree = nullptr;
  WNDPROC m_treeProc = nullptr;
};
