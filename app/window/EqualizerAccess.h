// The equalizer that the main window's equalizer commands act on: the one
// of the current playback, or without playback one made only for the
// command, with a settings object bound to it, to the application's key
// and to the equalizer dialog. Both go with this object: the settings are
// saved, the filter released. UI thread only.
#pragma once

#include <windows.h>

class AudioEngine;
class AudioFilter;
class EqualizerSettings;
class TransportController;

class EqualizerAccess {
 public:
  EqualizerAccess(TransportController* controller, AudioEngine* engine, const WCHAR* keyPath);
  ~EqualizerAccess();
  EqualizerAccess(const EqualizerAccess&) = delete;
  EqualizerAccess& operator=(const EqualizerAccess&) = delete;

  // Null when no filter or settings object could be made.
  EqualizerSettings* Settings() const { return m_settings; }

  // Flips on/off, applies and stores it; the new state, or -1 without an
  // equalizer.
  int Toggle();
  // The equalizer dialog, modal on parent.
  void RunDialog(HWND parent);

 private:
  AudioFilter* m_filter = nullptr;
  EqualizerSettings* m_settings = nullptr;
};
