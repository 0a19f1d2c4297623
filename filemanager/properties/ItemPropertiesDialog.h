// The properties of one file (dialog 4102), one folder (4105) or several
// items (4104): name, type, place, size, counts, times and the attribute
// boxes, whose changes are written on Done. A box in the third state leaves
// that attribute of every item as it is.
#pragma once

#include "filemanager/properties/PropertiesDialog.h"

class ItemPropertiesDialog : public PropertiesDialog {
 public:
  ItemPropertiesDialog(UINT resId, HWND owner, ShellItem* const* items, UINT count, DWORD* changedOut);

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;

 protected:
  const int* LabelIds() const override;

 private:
  void ShowOneItem(const ShellItem* item);
  void ShowSeveralItems();
  // The time in local time in the control id.
  void ShowTime(int id, const FILETIME& time);
  // Writes the ticked and cleared boxes to every item.
  void ApplyAttributes();
  void ApplyToPath(const WCHAR* path, DWORD set, DWORD clear);

  BOOL m_changed = FALSE;
};
