// The Open dialog: one folder's files in a FileListView, with the folder's
// path above it; the user opens folders, goes up, browses with the folder
// dialog, changes the type, the view, the sort and the font, and chooses
// one file or several (see FileDialogs.h for the results).
#pragma once

#include "filemanager/dialogs/FileDialog.h"

class FileListView;
struct ShellItem;

class OpenDialog : public FileDialog {
 public:
  explicit OpenDialog(FileDialogParams* params);
  ~OpenDialog() override;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
  int GetCommandState(UINT commandId, int* position, PopupMenu* menu) override;
  void OnDestroy() override;
  void Layout() override;

  // The folder shown; for the tests.
  const WCHAR* FolderPath() const { return m_path; }

 protected:
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL MakeList();
  void InsertColumns();
  void RebuildColumns();
  void ShowFolder();
  BOOL SetPatternList();
  void OnActivate(ShellItem* item);
  void Accept();
  // The chosen files that are no folders (the selected rows, or the
  // focused one); the list keeps the items. Null with *count 0 when none.
  ShellItem** CollectFiles(int* count);
  void AcceptSeveral(ShellItem** files, int count);
  BOOL EditingLabel() const;
  void SetView(int choice);
  void SortBy(int choice);
  void SetSmallFont(BOOL small);
  void ToggleHeader();
  void ChangeType();
  void UpOneLevel();
  void BrowseFolder();
  void NewFolder();
  void OnFolderMade(const WCHAR* path);
  BOOL IsRootShown() const;

  FileListView* m_list = nullptr;
  ShellItem* m_folderItem = nullptr;
  WCHAR m_path[MAX_PATH];
  const WCHAR* m_pattern = nullptr;   // in the caller's filter, or a static text
  WCHAR* m_patternList = nullptr;     // the pattern split at ';', or null for all files
  int m_sortChoice = 0;
  int m_viewChoice = 0;
  BOOL m_headerHidden = TRUE;
  BOOL m_showExtensions = FALSE;
  BOOL m_showHidden = FALSE;
  BOOL m_listFolders = FALSE;
  BOOL m_smallFont = FALSE;
  HFONT m_font = nullptr;
};
