// The filters dialog: switches the recording's noise filter, gain control
// and voice activation, and grades the first two. Done stores the choices in
// the settings store; the caller then applies them to an open recorder.
// UI thread only.
#pragma once

#include "foundation/Dialog.h"

class FiltersDialog : public Dialog {
 public:
  explicit FiltersDialog(HWND parent);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  void Store() const;
};

// Runs the dialog over parent; IDOK when the choices were stored.
int RunFiltersDialog(HWND parent);
