// The Input settings page: which quality preset records (RecID), with the
// selected preset's format, bit rate and the recording time the recording
// folder holds, and "Change" to edit the preset in the change-format
// dialog. UI thread only.
#pragma once

#include "app/settings/SettingsPage.h"

class CodecRegistry;

class InputSettingsPage : public SettingsPage {
 public:
  // registry: borrowed (a reference is taken); null means the engine's.
  InputSettingsPage(HWND parent, SettingsStore* store, CodecRegistry* registry = nullptr);
  ~InputSettingsPage() override;
  InputSettingsPage(const InputSettingsPage&) = delete;
  InputSettingsPage& operator=(const InputSettingsPage&) = delete;

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Shows preset index 0-4 on the two lines and remembers it.
  void ShowPresetInfo(int index);

 private:
  BOOL Apply() override;
  void ShowRow(int row);
  void ChangePreset();

  CodecRegistry* m_registry;
  int m_shownPreset = -1;  // -1: none
};

// The recording time of freeBytes at kbps as "h hours m minutes s seconds",
// leaving out leading zero parts; empty for no time.
void FormatRecordingTime(ULONGLONG freeBytes, int kbps, WCHAR* out, int outChars);
