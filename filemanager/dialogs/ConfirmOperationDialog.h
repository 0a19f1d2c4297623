// Confirm File Operation (dialog 4095): one question about one path and,
// for a delete that may use the bin, the box "Do not use Recycle Bin".
// Its result carries kAskUseRecycleBin when the box was offered and left
// clear.
#pragma once

#include "filemanager/dialogs/ConfirmDialog.h"

class ConfirmOperationDialog final : public ConfirmDialog {
 public:
  ConfirmOperationDialog(HWND parent, const WCHAR* path, DWORD question);

  BOOL OnInitDialog() override;
  BOOL EndDialog(int result) override;

  const WCHAR* Message() const { return m_message; }

 protected:
  // On a narrow screen the path loses folders from its front until no word
  // of the question is wider than the question's control.
  void FitTexts() override;

 private:
  static constexpr int kMessageChars = 1024;

  WCHAR m_message[kMessageChars];
  WCHAR m_format[kMessageChars];
  WCHAR m_path[MAX_PATH + 4];  // as the question shows it on a wide screen
};
