// What the settings pages share: the store they edit, check boxes and edit
// boxes moved to and from settings, name fields checked before anything is
// stored, the help boxes, and the layout of controls stacked one below the
// other. UI thread only.
#pragma once

#include "foundation/Dialog.h"

class SettingsStore;

// One control of a page's stack: its height, and the gap after it, in
// layout units.
struct StackedControl {
  int id;
  int heightUnits;
  int gapUnits;
};

class SettingsPage : public Dialog {
 public:
  // store: borrowed; the page reads it when it opens and changes it only
  // when it ends with Done. stack: the page's controls from the top (static
  // data); spinnerListId as for StackControls.
  SettingsPage(UINT resId, HWND parent, SettingsStore* store, const StackedControl* stack, int stackCount,
               int spinnerListId = 0);
  ~SettingsPage() override;

  // Done ends the page only when Apply succeeds.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 protected:
  // Stores the page's values; FALSE keeps the page open.
  virtual BOOL Apply() = 0;

  void ShowCheck(int id, const WCHAR* setting);
  void StoreCheck(int id, const WCHAR* setting);
  BOOL IsChecked(int id) const;
  // The setting into an edit box that takes at most 259 characters.
  void ShowText(int id, const WCHAR* setting);
  // The edit box's text into text (MAX_PATH characters) and checked: a
  // folder path (leading '\', backslashes allowed) or a plain name. A
  // failure shows the error once, puts the cursor into the box with its
  // text selected and answers FALSE. An empty text passes only when the
  // setting is not in use (required FALSE).
  BOOL ReadCheckedText(int id, BOOL isFolder, WCHAR* text, BOOL required = TRUE);
  // A plain box with the string, titled with the program's title.
  void ShowHelp(UINT stringId);

  SettingsStore* m_store;

 private:
  // Stacks the controls from the top, 7 units from the edges; the list
  // spinnerListId leaves room on its right for the up-down control
  // IDC_SETTINGS_LIST_SPIN, as high as the list. A label or check box whose
  // text needs more lines than its height holds grows to hold them.
  void StackControls(const StackedControl* controls, int count, int spinnerListId);

  const StackedControl* m_stack;
  int m_stackCount;
  int m_spinnerListId;
};
