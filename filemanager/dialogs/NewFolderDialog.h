// The New Folder dialog: a name for a folder in a given folder; OK makes
// it (or takes the existing folder of that name).
#pragma once

#include "foundation/Dialog.h"

class NewFolderDialog : public Dialog {
 public:
  // folder: MAX_PATH characters holding the parent folder; on OK the new
  // folder's path.
  NewFolderDialog(WCHAR* folder, HWND owner);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  void Accept();

  WCHAR* m_folder;
};
