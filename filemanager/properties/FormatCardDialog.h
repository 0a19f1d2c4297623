// Format Flash Card (dialog 4106): the storage cards but the one that holds
// My Documents, one of them preselected; "Format" asks once more, formats
// the chosen card and reports the change of its folder.
#pragma once

#include <windows.h>

#include "foundation/Dialog.h"

class CommandState;

class FormatCardDialog : public Dialog {
 public:
  // card: the card to preselect, with or without its leading '\' (or null);
  // state (may be null) receives the change report.
  FormatCardDialog(HWND owner, CommandState* state, const WCHAR* card);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  // Lists the cards; FALSE when there is none.
  BOOL ListCards();
  // Asks, formats the selected card and ends the dialog: 1 only when the
  // card was formatted.
  void FormatSelected();

  CommandState* m_state;
  const WCHAR* m_card;
};

// Runs the dialog; 1 when a card was formatted, else 0.
int ShowFormatCard(HWND owner, CommandState* state, const WCHAR* cardPath);
