// The Phone settings page: whether calls are recorded, the subfolder and
// name pattern of call recordings, and whether the program stays in the
// background while it records a call. Done checks every field before it
// stores any. UI thread only.
#pragma once

#include "app/settings/SettingsPage.h"

class PhoneSettingsPage : public SettingsPage {
 public:
  PhoneSettingsPage(HWND parent, SettingsStore* store);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // FALSE (page stays open) when a field is invalid; nothing is stored then.
  BOOL Apply() override;
  void EnableFields();
};
