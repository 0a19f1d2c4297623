// A dialog whose whole client area is one ChoiceList: the settings dialog
// derives from it and opens the page of the chosen row. The Back key goes
// a page back in the list, or cancels. UI thread only.
#pragma once

#include "foundation/ChoiceList.h"
#include "foundation/Dialog.h"

class ChoiceDialog : public Dialog {
 public:
  ChoiceDialog(UINT resId, HWND parent, HINSTANCE module = ResourceInstance);

  // Slot 1: Back's release pages back, a choice calls OnItemChosen.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Slot 10: makes the list over the client area; derived dialogs add their
  // rows and set up the full screen themselves.
  BOOL OnInitDialog() override;
  // Slot 14: the list fills the client area.
  void Layout() override;
  // Slot 17: a row was chosen (default: nothing).
  virtual void OnItemChosen(int index);

  ChoiceList& List() { return m_list; }

 protected:
  ChoiceList m_list;
};
