// The properties of a storage (dialog 4101): the device or a card, with its
// total, used and free space and the share in use on the usage bar, and
// what it holds, counted in the background of the dialog.
#pragma once

#include "filemanager/properties/PropertiesDialog.h"

class StoragePropertiesDialog : public PropertiesDialog {
 public:
  StoragePropertiesDialog(HWND owner, ShellItem* item, DWORD* changedOut);

  BOOL OnInitDialog() override;

 private:
  void ShowSpace();
  void ShowTypeAndIcon(const ShellItem* item);

  ShellItem* m_item;
};
