// The dialog that assigns hardware keys to commands: it lists the
// assignable commands with the key each has and captures a new key for the
// row the user activates (CaptureButtonDialog). Done stores the table
// ("HwKeys") and ends the dialog only when it was stored (with
// kAssignDialogDefersSave it leaves storing to the caller); leaving any
// other way puts back the assignments the dialog found. UI thread only.
#pragma once

#include <commctrl.h>

#include "foundation/Dialog.h"
#include "foundation/HwKeyManagerBase.h"

class HwKeyManager;

// The notification code that tells a dialog in page mode to fill its list.
constexpr UINT kFillPageNotification = static_cast<UINT>(-200);
// Asks the parent for the command image list (wParam 0, lParam the dialog);
// the answer is the list or 0.
constexpr UINT kGetCommandImages = 0x8003;

class ButtonsDialog : public Dialog {
 public:
  // Copies the rows when commands is given and count >= 1; manager is
  // borrowed; imageList (may be null) is destroyed with the dialog; without
  // one the parent is asked for its list, which stays the parent's.
  ButtonsDialog(HWND parent, const ButtonCommand* commands, int count, HwKeyManager* manager, int pageMode,
                DWORD reserved, HIMAGELIST imageList);
  ~ButtonsDialog() override;
  ButtonsDialog(const ButtonsDialog&) = delete;
  ButtonsDialog& operator=(const ButtonsDialog&) = delete;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
  void OnDestroy() override;
  void Layout() override;

  // Captures a key for row (as activating it does).
  void CaptureForRow(int row);
  int RowCount() const { return m_commandCount; }

 private:
  void FillList();
  void RefreshRow(int row);
  void RefreshAll();
  void UnassignAll();
  // The first row of command; -1 when none.
  int RowOfCommand(DWORD command) const;
  // Notes that column wants to show text whole, and fits the columns.
  void WidenColumn(int column, const WCHAR* text);
  // The columns across the list: each as wide as its widest text while both
  // fit; otherwise the buttons keep their names whole (up to three fifths
  // of the list) and the actions take the rest.
  void FitColumns();

  HWND m_list = nullptr;
  int m_wantedWidth[2] = {0, 0};
  ButtonCommand* m_commands = nullptr;
  int m_commandCount = 0;
  HwKeyManager* m_manager;
  HIMAGELIST m_imageList;
  BOOL m_ownsImageList;  // the parent's list is only borrowed
  BYTE m_pageMode;
  DWORD m_reserved;
  BYTE m_populated = 0;
  BYTE m_done = 0;
  // The assignments as the dialog found them, put back unless Done.
  HwKeyRecord* m_original = nullptr;
  int m_originalCount = 0;
};
