// The equalizer dialog: on/off, a preset, the preamp and the ten band gains
// in steps of 1 dB from -12 to +12 dB. Every change is heard at once through
// the settings' pushes to the filter; Done stores the choice in the
// settings, any other end puts the filter back to the stored choice. The
// controls run below the screen on small screens: the dialog then scrolls.
// UI thread only.
#pragma once

#include "audio/filters/EqualizerMath.h"
#include "foundation/ScrollingDialog.h"

class EqualizerSettings;

// Entries of each gain list: -12 dB .. +12 dB.
constexpr int kEqGainSteps = 25;

// Gain units (-127 .. 127) to a gain list's index (0 .. 24) and back.
int EqUnitsToIndex(int units);
int8_t EqIndexToUnits(int index);

class EqualizerDialog : public ScrollingDialog {
 public:
  // settings: borrowed for the dialog's life.
  EqualizerDialog(HWND parent, EqualizerSettings* settings);
  // The same from the heap, null when memory runs out: the maker that
  // EqualizerSettings::SetDialogMaker takes.
  static Dialog* Create(HWND parent, EqualizerSettings* settings);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Every end but Done restores the filter first.
  BOOL EndDialog(int result) override;

 private:
  int Selection(int listId) const;
  void Select(int listId, int index);
  void ShowSelectionOnTop(int listId);
  void FillGainList(int listId);
  void ShowPresetGains(int preset);
  void EnableLists(BOOL enable);
  void PushAll();
  void OnGainChanged(int listId);
  void Reset();
  void Store();
  void Restore();
  int PlaceControls(int width, int scroll, bool place) override;
  void RevealRowOf(int listId);

  EqualizerSettings* m_settings;
  BOOL m_stored = FALSE;
};
