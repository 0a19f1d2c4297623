// The dialog that waits for the key to assign to one command: while it is
// up the hardware-buttons manager reports every key to it, and the first
// press ends it. "Reset" asks to remove the command's key. UI thread only.
#pragma once

#include "foundation/Dialog.h"

class HwKeyManager;

class CaptureButtonDialog : public Dialog {
 public:
  CaptureButtonDialog(HWND parent, HwKeyManager* manager, UINT commandNameId);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  void Layout() override;

  // The key pressed; 0 when cancelled, -1 when the command's key is to go.
  int CapturedKey() const { return m_capturedKey; }

 private:
  HwKeyManager* m_manager;
  UINT m_commandNameId;
  int m_capturedKey = 0;
  HWND m_previousTarget = nullptr;
};

// Runs a CaptureButtonDialog with a loop of its own that lets the manager
// see every message first. The key, -1 (remove the key) or 0 (cancelled,
// or the dialog could not be made).
int RunCaptureButtonDialog(HWND parent, HwKeyManager* manager, UINT commandNameId);
