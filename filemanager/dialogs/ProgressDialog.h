// The progress window of the file operations (dialog 244): a title, two
// lines of text behind their labels, the overall bar, an optional bar for
// the current file, the transfer speed and a Cancel soft key. It is driven
// only by the ProgressMsg messages (ProgressMsg.h); every bar message
// answers whether the user pressed Cancel. Cancel only raises the flag: the
// window stays until the operation destroys it, and the object deletes
// itself with its window. UI thread only; it has no loop of its own and is
// served by the pumping of the running operation.
#pragma once

#include <windows.h>

#include "filemanager/dialogs/ProgressMsg.h"
#include "foundation/Dialog.h"

// Characters of a label, ": " included.
constexpr int kProgressLabelChars = 32;
// The speed text is renewed at most once per this many milliseconds.
constexpr DWORD kProgressSpeedIntervalMs = 3000;

class ProgressDialog : public Dialog {
 public:
  // Null when the record's size is wrong or the window cannot be made.
  static HWND Create(const ProgressParams* params, BOOL withFileBar);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  void Layout() override;

 private:
  ProgressDialog(const ProgressParams& params, WCHAR* lineBuffer, int lineChars);
  ~ProgressDialog() override;

  // The bar messages: the new range or step, or nothing while cancelled.
  void SetBarRange(HWND bar, WPARAM position, LPARAM range);
  void StepBar(HWND bar, WPARAM amount, LPARAM relative);
  // Lets the queued messages (a Cancel among them) through.
  void AfterBarChange();
  void SetLine(HWND line, const WCHAR* label, const WCHAR* text);
  static void SetLabel(WCHAR* label, const WCHAR* text);
  void AddBytes(DWORD bytes);

  ProgressParams m_params;
  WCHAR m_label1[kProgressLabelChars + 1] = {};
  WCHAR m_label2[kProgressLabelChars + 1] = {};
  HWND m_totalBar = nullptr;
  HWND m_fileBar = nullptr;
  HWND m_line1 = nullptr;
  HWND m_line2 = nullptr;
  HWND m_title = nullptr;
  HWND m_speed = nullptr;
  BOOL m_hasFileBar = FALSE;
  BOOL m_cancelled = FALSE;
  int m_lineWidth;      // characters of a line's text
  WCHAR* m_lineBuffer;  // owned, m_lineChars characters
  int m_lineChars;
  DWORD m_speedTick;
  ULONGLONG m_speedBytes = 0;
  DWORD m_speedInterval = kProgressSpeedIntervalMs;
};
