// The one object through which the application reaches audio: the codec
// registry, at most one open player or recorder (never both), the level
// monitor, the bit-depth converters placed in the current chain, the
// callbacks handed to what it creates, and the playback volume.
//
// No thread and no lock of its own: every operation runs on the UI thread.
// The players and recorders it makes run their own threads and report
// through the stored callbacks.
#pragma once

#include <windows.h>

#include <atomic>

#include "audio/filters/AudioFilter.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/FormatBlock.h"
#include "audio/player/Player.h"
#include "audio/recorder/Recorder.h"

// What the engine opens. The program uses the wave player and the recorder
// (AudioEngine's default constructor); tests may hand in their own.
struct AudioEngineComponents {
  Player* (*createPlayer)();
  BOOL (*createRecorder)(Recorder** out);
};

enum AudioEngineMode : int {
  kEngineIdle = 0,
  kEngineRecorderOpen = 1,
  kEnginePlayerOpen = 2,
};

// The playback volume until SetVolume: full scale on both channels' word.
constexpr DWORD kEngineFullVolume = 0xFFFF;

class AudioEngine {
 public:
  AudioEngine();
  explicit AudioEngine(const AudioEngineComponents& components);
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;
  // Closes whatever is open, then releases the registry (which unloads the
  // plug-in libraries).
  ~AudioEngine();

  // The registry with a reference added, loaded on first use; null when it
  // cannot be created or loaded.
  [[nodiscard]] CodecRegistry* GetCodecRegistry();

  // Both only start the open: its outcome arrives through the callback.
  [[nodiscard]] BOOL OpenPlayer(const WCHAR* pathOrUrl);
  // maxMs: the most audio the recording takes (0: no limit, RecordParams).
  [[nodiscard]] BOOL OpenRecorder(const WCHAR* path, const WCHAR* encoderName, const FormatBlock* format,
                                  DWORD maxMs = 0);
  // Releases the recorder or player, then stops the monitor; always TRUE.
  BOOL Close();
  int GetMode() const { return m_mode; }

  // Transport; a call in the wrong mode pushes a record without message id.
  [[nodiscard]] BOOL TogglePlayPause();
  [[nodiscard]] BOOL ToggleRecordPause();
  [[nodiscard]] BOOL Stop();
  [[nodiscard]] BOOL FastForward(BOOL on);
  [[nodiscard]] BOOL Rewind(BOOL on);

  // With a reference added, or null.
  Recorder* GetRecorder();
  // Whether recorder is the one Close or Stop is releasing right now: its
  // worker's reports then must not wait for the thread that releases it.
  // Any thread may ask.
  BOOL IsBeingLetGo(const Recorder* recorder) const;
  Player* GetPlayer();

  // The level monitor: a recorder without file and encoder whose chain is one
  // level meter, for the level display while nothing is recorded.
  [[nodiscard]] BOOL StartMonitor();
  BOOL StopMonitor();
  Recorder* GetMonitor();
  AudioFilter* GetMonitorLevelMeter();

  // Stored for what is opened later.
  void SetPlayerCallback(PlayerCallback function, void* user);
  void SetRecorderCallback(RecorderCallback function, void* user);
  void SetMonitorCallback(RecorderCallback function, void* user);

  // Milliseconds recorded or played; 0 when idle.
  DWORD GetPosition();
  // Milliseconds the open recording has captured (Recorder::GetCapturedMs);
  // 0 in other modes.
  DWORD GetCapturedMs();
  // Player only; 0 in other modes.
  [[nodiscard]] BOOL Seek(DWORD ms);
  void SetVolume(DWORD volume);
  DWORD GetVolume() const { return m_volume; }
  // On the player's open event: gives a newly opened player the remembered
  // volume.
  void ReapplyVolume(BOOL opened);
  void ReleaseBitDepthFilters();

  // filters lists the configured filters from head to tail (null entries are
  // skipped); the engine adds the bit-depth converter the format needs and
  // hands the tail to the recorder or player. The caller keeps its
  // references.
  [[nodiscard]] BOOL BuildRecordChain(AudioFilter** filters, int count);
  [[nodiscard]] BOOL BuildPlayChain(AudioFilter** filters, int count);

 private:
  BOOL GenericFailure(int line);
  [[nodiscard]] BOOL OpenMonitor();
  // Recorder::Open threaded with a new registry reference (handed over).
  [[nodiscard]] BOOL OpenWithRegistry(Recorder* recorder, const RecordParams* params);
  void LetRecorderGo();
  void ReleaseRecorderAndMonitorFilter(Recorder* recorder, AudioFilter* filter);
  // Creates the converter name through registry and opens it with format.
  AudioFilter* CreateConverter(CodecRegistry* registry, const WCHAR* name, const WAVEFORMATEX& format);
  // Opens the array filters with chainFormat and links them behind head
  // (may be null); *tail = the last filter (no reference added).
  BOOL LinkArrayFilters(AudioFilter** filters, int count, AudioFilter* head, const WAVEFORMATEX& chainFormat,
                        AudioFilter** tail);
  static void Link(AudioFilter* filter, AudioFilter* upstream);

  AudioEngineComponents m_components;
  CodecRegistry* m_registry = nullptr;
  int m_mode = kEngineIdle;
  Recorder* m_recorder = nullptr;
  std::atomic<const Recorder*> m_recorderLetGo{nullptr};
  Player* m_player = nullptr;
  Recorder* m_monitor = nullptr;
  AudioFilter* m_monitorMeter = nullptr;
  AudioFilter* m_pcm16To8 = nullptr;
  AudioFilter* m_pcm8To16 = nullptr;
  PlayerCallback m_playerCallback = nullptr;
  void* m_playerUser = nullptr;
  RecorderCallback m_recorderCallback = nullptr;
  void* m_recorderUser = nullptr;
  RecorderCallback m_monitorCallback = nullptr;
  void* m_monitorUser = nullptr;
  DWORD m_volume = kEngineFullVolume;
};

// The program's one engine, built before the program starts and destroyed
// after everything that uses it.
extern AudioEngine TheAudioEngine;

// The chain format for a source or encoder format: the same rate and channels
// as 16-bit PCM, block align and byte rate recomputed.
WAVEFORMATEX SixteenBitChainFormat(const WAVEFORMATEX& format);
