// The Save dialog: a name, a folder and a type; OK joins folder and name
// (the type's extension added to a name without one) and hands the path to
// the owner. With kSaveMultipleFiles the name is not asked for and the
// result is the folder.
#pragma once

#include "filemanager/dialogs/FileDialog.h"

class SaveDialog : public FileDialog {
 public:
  explicit SaveDialog(FileDialogParams* params);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  // The type list as wide as the edit boxes, its spinner beside it.
  void PlaceTypeSpinner();
  void ShowInitialName();
  void ShowInitialFolder();
  void OnTypeChanged();
  void BrowseFolder();
  void NewFolder();
  void Accept();
  void AcceptFolder();
  // The typed name, trimmed and checked, with its extension; FALSE after
  // telling the user what is wrong.
  BOOL TakeName(WCHAR* name);
  void ReturnToName();

  // The extension the initial name had, put back on a name typed without
  // one when the type gives none.
  WCHAR m_initialExtension[MAX_PATH];
};
