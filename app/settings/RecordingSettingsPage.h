// The Recording settings page: the beeps at the begin and end of a
// recording (only while the system's sounds allow them), the LED, live
// monitoring, and whether the button assigned to Record starts the program
// from the shell. UI thread only.
#pragma once

#include "app/settings/SettingsPage.h"

class HwKeyManagerBase;

// What the page's Done asks of the shell's key table. The settings dialog
// applies it only when it ends with Done itself, so that Cancel leaves the
// shell's keys alone.
struct RecordKeyMapping {
  UINT vk = 0;  // 0: nothing to change
  BOOL mapToProgram = FALSE;
};

// Maps the key to this program with "-rec", or gives the shell its own
// command back.
void ApplyRecordKeyMapping(const RecordKeyMapping& mapping);

class RecordingSettingsPage : public SettingsPage {
 public:
  // buttons: borrowed, may be null; recordCommand: the command whose button
  // the page offers to map; mapping receives the key table's change.
  RecordingSettingsPage(HWND parent, SettingsStore* store, HwKeyManagerBase* buttons, UINT recordCommand,
                        RecordKeyMapping* mapping);

  BOOL OnInitDialog() override;

 private:
  BOOL Apply() override;

  HwKeyManagerBase* m_buttons;
  UINT m_recordCommand;
  RecordKeyMapping* m_mapping;
  UINT m_recordKey = 0;  // the application button assigned to Record; 0 = none
};
