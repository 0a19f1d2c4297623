// Dialog 1046 "Record event properties": what happens after a scheduled
// recording, chosen from a one-row list with a spinner.
#pragma once

#include "foundation/Dialog.h"
#include "scheduler/RecordEventAction.h"

class RecordEventDialog : public Dialog {
 public:
  RecordEventDialog(HWND parent, AfterRecording initial);

  // The row chosen (the initial one until Done).
  AfterRecording Choice() const { return m_choice; }

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void Layout() override;

 private:
  AfterRecording m_choice;
  HWND m_spinner;
};
