// The Files settings page: the folder and name pattern of new recordings,
// the date folder and its pattern, and whether the file list starts in the
// folder viewed last. Done checks every field before it stores any.
// UI thread only.
#pragma once

#include "app/SettingsPage.h"

// Asks the user for a folder, starting at *folder (MAX_PATH characters),
// which receives the choice; FALSE when there is none.
typedef BOOL (*FolderChooser)(HWND owner, UINT titleId, WCHAR* folder);

class FilesSettingsPage : public SettingsPage {
 public:
  FilesSettingsPage(HWND parent, SettingsStore* store);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // What "Browse" runs; tests put their own in (null: the file manager's
  // Select Folder dialog).
  static void SetFolderChooser(FolderChooser chooser);

 private:
  // FALSE (page stays open) when a field is invalid; nothing is stored then.
  BOOL Apply() override;
  void Browse();
  void EnableDateFormat();
};
