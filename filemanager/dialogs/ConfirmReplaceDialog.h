// Confirm File Replace (dialog 4094): both files with their sizes and
// times, the existing one first.
#pragma once

#include "filemanager/dialogs/ConfirmDialog.h"

class ConfirmReplaceDialog final : public ConfirmDialog {
 public:
  ConfirmReplaceDialog(HWND parent, const WCHAR* existing, const WCHAR* replacement);
  ~ConfirmReplaceDialog() override;
  ConfirmReplaceDialog(const ConfirmReplaceDialog&) = delete;
  ConfirmReplaceDialog& operator=(const ConfirmReplaceDialog&) = delete;

  BOOL OnInitDialog() override;

 protected:
  // The names shortened in their middle where their tails do not fit.
  void FitTexts() override;

 private:
  static constexpr int kNameChars = 50;
  static constexpr int kInfoChars = 64;

  // The files' shell icons, owned; null for a file that is not found
  // (the base's default icon stays).
  HICON m_icons[2];
  WCHAR m_names[2][kNameChars + 1];
  WCHAR m_tails[2][kNameChars + 4];  // the names as shown on a wide screen
  WCHAR m_infos[2][kInfoChars];
  BOOL m_readOnly;
};
