// The settings dialog: a numbered list of the settings pages (Input,
// Recording, Files, Phone, Buttons), each opened as a modal page of its
// own. The pages edit a working copy of the settings; the copy replaces the
// program's settings, the button assignments are stored ("HwKeys") and the
// record button's mapping reaches the shell only when this dialog ends
// with Done; otherwise the buttons are put back as they were. UI thread
// only.
#pragma once

#include "app/settings/RecordingSettingsPage.h"
#include "app/settings/SettingsStore.h"
#include "foundation/ChoiceDialog.h"

class CodecRegistry;
class HwKeyManagerBase;

enum class SettingsPageIndex { Input = 0, Recording, Files, Phone, Buttons, Count };

class SettingsDialog : public ChoiceDialog {
 public:
  // settings and buttons (may be null) are borrowed; recordCommand is the
  // window's Record command, whose button the Recording page offers to map;
  // registry as for the Input page (null: the engine's).
  SettingsDialog(HWND parent, SettingsStore* settings, HwKeyManagerBase* buttons, UINT recordCommand,
                 CodecRegistry* registry = nullptr);

  // Runs the dialog. IDOK: the edited values are now the settings (not yet
  // saved), the button assignments are stored and the shell's key table
  // follows the Recording page; IDCANCEL: nothing changed; -1: the dialog
  // could not run.
  int Run();

  BOOL OnInitDialog() override;
  void OnItemChosen(int index) override;
  // Runs page index modally (SettingsPageIndex).
  void OpenPage(int index);

  const SettingsStore& Working() const { return m_working; }

 private:
  void StoreButtons();

  SettingsStore* m_settings;
  HwKeyManagerBase* m_buttons;
  UINT m_recordCommand;
  CodecRegistry* m_registry;
  SettingsStore m_working;
  RecordKeyMapping m_keyMapping;
};
