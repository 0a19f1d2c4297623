// SchedulerDialog: the "Scheduler" list of events, run modally by
// ScheduleManager::ShowScheduler. One row per event, sorted by name, with a
// check box that enables or disables the event and its time; New and Edit
// run the event editor, Delete, Delete All and Disable All change the list
// at once. Whether the changes are kept is the manager's decision (Done
// keeps them, Back drops them). UI thread only.
#pragma once

#include "foundation/Dialog.h"
#include "scheduler/ScheduleEventList.h"

#include <windows.h>

#include <commctrl.h>

class SchedulerDialog final : public Dialog {
 public:
  // Results of DoModal.
  static constexpr int kDone = 1;
  static constexpr int kBack = 2;

  // list must outlive the dialog.
  SchedulerDialog(HWND parent, ScheduleEventList* list);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM controlId, NMHDR* header, LRESULT* result) override;
  int GetCommandState(UINT commandId, int* position, PopupMenu* menu) override;
  void Layout() override;

 private:
  HWND ListView() const;
  // Rebuilds the rows from the event list and selects the event that was
  // selected before, wherever its row is now.
  void Fill();
  void SizeColumns();
  int ColumnNeeds(int column) const;
  // The rows' times in full or with two-digit years.
  void SetTimeTexts(BOOL twoDigitYear);
  void AddRow(int eventIndex);
  int SelectedRow() const;
  // The event index a row stands for, or -1.
  int EventIndexOf(int row) const;
  // The name of the selected row's event, or null.
  const WCHAR* SelectedName() const;
  // Runs the editor on the named event (null: a new one).
  void Edit(const WCHAR* name);
  void DeleteSelected();
  void DeleteAll();
  void DisableAll();
  void OnItemChanged(const NMLISTVIEW& change);

  ScheduleEventList* m_list;
  // Set while Fill changes the rows: their check boxes are not the user's.
  bool m_filling = false;
};
