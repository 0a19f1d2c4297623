// The Recycle Bin's settings page (dialog 4111): "do not move files to the
// bin" and the percent of each storage the bin may take, with "Empty
// Recycle Bin" in its menu. The state and the actions (Start, On...) work
// without a window too; the dialog shows them in controls 4195-4199 with
// menu bar 4111.
#pragma once

#include <windows.h>

#include "foundation/Dialog.h"

// Command ids of the page.
constexpr UINT kRecycleDone = 1;                // IDOK
constexpr UINT kRecycleEmptyCommand = 4196;
constexpr UINT kRecycleDefaultsCommand = 707;
// At most this many digits in the percent field.
constexpr int kRecyclePercentDigits = 2;

class RecycleBinDialog : public Dialog {
 public:
  explicit RecycleBinDialog(HWND owner);
  ~RecycleBinDialog() override = default;
  RecycleBinDialog(const RecycleBinDialog&) = delete;
  RecycleBinDialog& operator=(const RecycleBinDialog&) = delete;

  // Start: the stored settings as the page shows them.
  void Start();
  // The check box was clicked: when it became ticked the user is asked
  // whether to empty the bin now, and it is emptied on Yes.
  void OnBoxClicked(BOOL ticked);
  // "Empty Recycle Bin": asks, and empties on Yes.
  void OnEmptyCommand();
  // The defaults shown: unticked, 10.
  void OnDefaults();
  // "Done": the box and the edit's text become the settings (a percent
  // below 1 also switches the bin off) and are written. FALSE when the
  // registry refused them.
  BOOL OnDone(const WCHAR* percentText);

  HWND Owner() const { return m_owner; }
  BOOL IsBoxTicked() const { return m_boxTicked; }
  // The percent field's text (at most two digits).
  const WCHAR* PercentText() const { return m_percentText; }
  // The edit, its up-down control and its label are usable only while the
  // box is clear.
  BOOL AreLimitControlsEnabled() const { return !m_boxTicked; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  // The controls show the state.
  void ShowInControls();
  void Show(BOOL ticked, DWORD percent);
  void AskAndEmpty();

  HWND m_owner;
  BOOL m_boxTicked;
  WCHAR m_percentText[kRecyclePercentDigits + 1];
};

// A stand-alone page for the properties dialog; null when out of memory.
RecycleBinDialog* CreateRecycleBinDialog(HWND owner);
