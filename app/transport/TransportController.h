// Turns the record, play, pause, stop, seek and close requests of the user,
// the command line and the scheduler into calls of the audio engine, and
// keeps what those asynchronous calls cannot: the action asked for and not
// yet reported (the pending action), the recording's options, the filters of
// the current chain and two thread timers (keep-awake, maximum length).
//
// Every operation runs on the UI thread. The engine reports only through
// events, which the main window hands to the On... operations below before
// it updates the skin. The controller never shows a message: failures stay
// on the error stack and the operation answers 0, for the UI to show.
#pragma once

#include <windows.h>

#include "app/settings/QualityPreset.h"

class AudioEngine;
class AudioFilter;
class Encoder;
class RecordingPath;

enum class PendingAction : int {
  None = 0,
  RecordOpen = 1,   // a recording prepared without start; a stopped recording turned out empty
  RecordStart = 2,  // a recording opened to start at once
  RecordClose = 3,  // CloseAll closed an open recorder
  PlayOpen = 4,     // a file opened without start; a stopped recording opened for playing
  PlayStart = 5,    // a file opened to play at once; play asked for while a recording stopped
  PlayStop = 6,     // a playback stopped
  PlayClose = 7,    // CloseAll closed an open player
};

// Beeps of a recording: as the settings BeepBegin and BeepEnd say, never, or
// always.
constexpr BYTE kBeepFromSettings = 0;
constexpr BYTE kBeepNever = 1;
constexpr BYTE kBeepAlways = 2;
// Playing the next listed file at the end of one: as the setting AutoPlayNext
// says, never, or always.
constexpr BYTE kAutoNextFromSettings = 0;
constexpr BYTE kAutoNextOff = 1;
constexpr BYTE kAutoNextOn = 2;

// What the command line, the scheduler and the main window hand over to
// record. All zero records as the settings say. Texts and the format are
// borrowed for the call.
struct RecordRequest {
  BYTE isCall;                  // a phone call: PhoneFileName, lower UI priority, no beeps
  const WCHAR* callerName;      // "first;middle;last", or null
  BYTE start;                   // start once the recorder is open; 0 = only prepare
  DWORD maxSeconds;             // stop after this long; 0 = no limit
  BYTE beepMode;                // kBeep...
  const QualityPreset* format;  // in place of the chosen preset, or null
  const WCHAR* file;            // full path of the recording, or null
  const WCHAR* folder;          // folder in place of RecDir (no date folder); wins over file
  BYTE overwrite;               // with file: delete an existing file first
  BYTE exitAfter;               // close the program when this recording ends
  BYTE exitAndPowerOff;         // close the program and switch the device off then
};

struct PlayRequest {
  const WCHAR* path;  // file path or http:// address
  BYTE start;         // play once open; 0 = only open
  DWORD positionMs;   // where to start; 0 = beginning
  BYTE autoNextMode;  // kAutoNext...
};

// What the controller does to the device besides the engine. The program
// uses PlaySoundW and thread timers; tests record the beeps and fire the
// timers themselves.
struct TransportDevice {
  BOOL (*playSound)(LPCWSTR sound, HMODULE module, DWORD flags);
  UINT_PTR (*setTimer)(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure);
  BOOL (*killTimer)(HWND window, UINT_PTR id);
};

// The keep-awake timer's period: shorter than the device's shortest idle
// time-out of one minute.
constexpr UINT kKeepAwakeMs = 55000;
// The longest the maximum length's timer waits before it looks again at
// the audio captured.
constexpr DWORD kMaxLengthCheckMs = 1000;

class TransportController {
 public:
  // engine and path are borrowed for the controller's life.
  TransportController(AudioEngine* engine, RecordingPath* path);
  TransportController(AudioEngine* engine, RecordingPath* path, const TransportDevice& device);
  // Drops its filter references; neither the engine nor the timers are
  // touched.
  ~TransportController();
  TransportController(const TransportController&) = delete;
  TransportController& operator=(const TransportController&) = delete;

  // Prepares a recording and opens the recorder; 1 when it is opening.
  BOOL StartRecording(const RecordRequest& request) { return StartRecording(request, Form::Public); }
  // Closes what is open and opens the file in the player; 1 when it is opening.
  BOOL StartPlaying(const PlayRequest& request) { return StartPlaying(request, Form::Public); }
  void CloseAll() { CloseAll(Form::Public); }
  // Ends a recording (and opens it for playing) or stops a playback; 0 when
  // nothing is open.
  BOOL Stop() { return Stop(Form::Public); }
  // Plays or pauses; a recording is ended first and then played.
  BOOL TogglePlayPause();
  // Starts, pauses or resumes a recording; a new one when none is open.
  BOOL ToggleRecordPause();
  BOOL PausePlayback();
  BOOL FastForward(BOOL on);
  BOOL Rewind(BOOL on);
  void ApplyVolume();
  void StoreVolume();
  void ReapplyRecordFilters();
  // With a reference added, or null.
  AudioFilter* GetVolumeFilter();
  AudioFilter* GetEqFilter();
  // The recording time that freeBytes hold at encoder's bit rate, in ms; 0
  // without an encoder, format or rate; 0xFFFFFFFF for more than that holds.
  static DWORD GetMaxRecordMs(Encoder* encoder, DWORD freeBytes);

  BOOL IsCallRecording() const { return m_isCall; }
  BOOL GetExitAfter() const { return m_exitAfter; }
  BOOL GetPowerOffAfter() const { return m_exitAndPowerOff; }
  PendingAction GetPendingAction() const { return m_pendingAction; }
  void ClearPendingAction() { m_pendingAction = PendingAction::None; }

  // The engine's events, with the event's result as ok. Those answering BOOL
  // answer 0 when the main window should show the error stack.
  // The synchronous open: the chain must exist before the first buffer. A
  // chain that cannot be built is reported by OnRecorderOpened.
  void OnRecorderOpening(BOOL ok);
  BOOL OnRecorderOpened(BOOL ok);
  void OnRecorderStarted(BOOL ok);
  BOOL OnRecorderClosed(BOOL ok);
  // Whether an open report comes from a player let go since: a recording or
  // another file replaced it before the report was handled. Such a report
  // changes nothing; OnPlayerOpened ignores it.
  BOOL IsStaleOpenReport(BOOL ok);
  BOOL OnPlayerOpened(BOOL ok);
  void OnPlayerPlaying(BOOL ok);
  void OnPlayerStopped(BOOL ok, BOOL endReached);
  void OnPlayerFastForward(BOOL ok, BOOL on);
  void OnPlayerRewind(BOOL ok, BOOL on);
  void OnPlayerClosed(BOOL ok);

 private:
  // The controller's own calls leave the pending action as it is.
  enum class Form { Public, Internal };

  BOOL StartRecording(const RecordRequest& request, Form form);
  BOOL StartPlaying(const PlayRequest& request, Form form);
  void CloseAll(Form form);
  BOOL Stop(Form form);
  BOOL PrepareRecording(const RecordRequest& request);
  BOOL ChooseFormat(const RecordRequest& request, QualityPreset* format, WCHAR* extension);

  BOOL BuildRecordChain();
  BOOL BuildPlayChain();
  BOOL CreateFilter(const WCHAR* name, AudioFilter** out);
  void ApplyRecordSettings();
  void ReleaseFilters();
  // Whether a recorder's close came after a newer recorder's opening.
  BOOL ClosedAnEarlierRecorder();

  void BeginSignal();
  void EndSignal();
  BOOL WantsBeep(const WCHAR* setting) const;
  void Beep(WORD resource);
  void StartLiveMonitor();

  void StartKeepAwake();
  void StopKeepAwake();
  void ArmMaxLength();
  void ArmMaxLengthStep();
  // The maximum length in ms of captured audio, as far as the recorder
  // counts.
  DWORD MaxLengthMs() const;
  void StopMaxLength();
  static void CALLBACK KeepAwakeElapsed(HWND, UINT, UINT_PTR, DWORD);
  static void CALLBACK MaxLengthElapsed(HWND, UINT, UINT_PTR, DWORD);

  AudioEngine* m_engine;
  RecordingPath* m_path;
  TransportDevice m_device;

  AudioFilter* m_volumeFilter = nullptr;
  AudioFilter* m_noiseFilter = nullptr;
  AudioFilter* m_vasFilter = nullptr;
  AudioFilter* m_gainFilter = nullptr;
  AudioFilter* m_eqFilter = nullptr;
  BOOL m_recordChainMissing = FALSE;  // the recording runs without its filters
  // Whose filters the controller holds. A recorder's opening is sent ahead
  // of a playback's or an earlier recording's close posted before it, so a
  // close may arrive when the filters already belong to the next recording.
  enum class Chain : BYTE { None, Record, Play };
  Chain m_chain = Chain::None;

  PendingAction m_pendingAction = PendingAction::None;
  BYTE m_isCall = 0;
  DWORD m_startPositionMs = 0;
  DWORD m_maxSeconds = 0;
  BYTE m_beepMode = kBeepFromSettings;
  BYTE m_autoNextMode = kAutoNextFromSettings;
  BYTE m_exitAfter = 0;
  BYTE m_exitAndPowerOff = 0;
  UINT_PTR m_maxTimer = 0;
  UINT_PTR m_keepAwakeTimer = 0;
  // The limit in milliseconds of captured audio: each step of the timer
  // waits for what is still missing, which paused spans, audio that runs
  // faster or slower than the timers, and limits longer than one timer can
  // wait all leave.
  DWORD m_maxTotalMs = 0;
};

// The program's one controller, over TheAudioEngine and TheRecordingPath.
extern TransportController TheTransportController;
