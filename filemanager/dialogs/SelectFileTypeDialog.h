// Select File Type: the descriptions of the caller's filter in a list;
// OK sets nFilterIndex and gives the chosen pattern.
#pragma once

#include "filemanager/dialogs/FileDialogs.h"
#include "foundation/Dialog.h"

class SelectFileTypeDialog : public Dialog {
 public:
  SelectFileTypeDialog(HWND owner, FileDialogParams* params);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

  // After OK: the chosen pattern (in the caller's filter, or a static text).
  const WCHAR* Pattern() const { return m_pattern; }

 private:
  FileDialogParams* m_params;
  const WCHAR* m_pattern = nullptr;
};
