// The user's equalizer choices: on or off, the preamp, the active preset and
// the ten gains of the user's own preset "Custom", kept in four values under
// the application's registry key; the 17 built-in presets; and the pushes of
// a choice to one equalizer filter.
//
// An object is made by the equalizer filter (Control 21 with the key path),
// bound to that filter and key for its life, and deleted right after use.
// The first operation that needs a stored value loads them all. Deleting an
// object that loaded saves the four values back, changed or not; one that
// never loaded writes nothing, so a short-lived object never puts its blank
// fields over what is stored.
#pragma once

#include <windows.h>

#include "audio/filters/AudioFilter.h"
#include "audio/filters/EqualizerMath.h"

class Dialog;
class EqualizerSettings;

// Makes the dialog that shows and changes settings (borrowed for the
// dialog's life), modal on parent; null when memory runs out. The settings
// know no dialog: whoever hands them to the user installs the maker.
typedef Dialog* (*EqualizerDialogMaker)(HWND parent, EqualizerSettings* settings);

// One preset: a name and ten gains in gain units (-127 .. 127 = -12 .. +12
// dB), band 31 Hz first.
struct EqPreset {
  const WCHAR* name;
  int8_t gains[kEqBandCount];
};

class EqualizerSettings {
 public:
  static constexpr int kCustomPreset = 0;
  static constexpr int kPresetCount = 18;  // "Custom" and 17 built-in ones

  // A new object driving filter (not owned, no reference taken: it must
  // outlive the object) and stored under HKEY_LOCAL_MACHINE keyPath (copied;
  // null: nothing is loaded or saved). Null when memory runs out.
  static EqualizerSettings* Create(AudioFilter* filter, const WCHAR* keyPath);

  // Saves when the values were loaded, then frees.
  virtual ~EqualizerSettings();
  // Stores in *out a new equalizer dialog bound to this object (null when it
  // cannot be made or no maker is installed) and returns TRUE; FALSE when out
  // is null. The caller runs it with Dialog::DoModal and deletes it.
  virtual BOOL CreateDialog(HWND parent, Dialog** out);
  virtual bool IsEnabled();
  virtual void SetEnabled(bool enabled);
  virtual int8_t GetPreamp();
  // The ten gains of the active preset and the count 10; false when an out
  // pointer is null or the active index is not a preset.
  virtual bool GetGains(int8_t* gains, int* count);
  // Pushes on/off, the preamp and the active preset's gains to the filter
  // (no gains when the active index is not a preset).
  virtual void Apply();
  virtual void Delete();

  void Load();
  void Save();

  // The maker CreateDialog uses; none at first.
  void SetDialogMaker(EqualizerDialogMaker maker) { m_dialogMaker = maker; }

  int GetPresetCount() const { return kPresetCount; }
  // 0: the user's "Custom" row; 1 .. 17: the built-in rows; else null. The
  // row stays valid while the object lives.
  const EqPreset* GetPreset(int index);
  int GetActivePreset();
  void SetActivePreset(int index);
  void SetPreamp(int8_t units);
  // Copies the ten gains of from into "Custom"; null sets them to 0.
  void SetCustomGains(const EqPreset* from);

  // Pushes to the filter only; the stored choice is unchanged.
  void ApplyEnabled(bool on);
  void ApplyPreamp(int8_t units);
  void ApplyBandGain(int band, int8_t units);

 protected:
  EqualizerSettings(AudioFilter* filter, WCHAR* keyPath);

 private:
  void EnsureLoaded();
  const EqPreset* ActiveRow() const;

  AudioFilter* m_filter;
  WCHAR* m_keyPath;  // owned
  int32_t m_active = -1;
  bool m_loaded = false;
  EqPreset m_custom;
  int8_t m_preamp = 0;
  bool m_enabled = false;
  EqualizerDialogMaker m_dialogMaker = nullptr;
};
