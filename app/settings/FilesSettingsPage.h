// The Files settings page: the folder and name pattern of new recordings,
// the date folder and its pattern, and whether the file list starts in the
// folder viewed last. Done checks every field before it stores any.
// "Browse" asks through ChooseFolder. UI thread only.
#pragma once

#include "app/settings/SettingsPage.h"

class FilesSettingsPage : public SettingsPage {
 public:
  FilesSettingsPage(HWND parent, SettingsStore* store);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // FALSE (page stays open) when a field is invalid; nothing is stored then.
  BOOL Apply() override;
  void Browse();
  void EnableDateFormat();
};
