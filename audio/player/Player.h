// Reference-counted playback of one audio source. Commands run on the
// player's worker thread when it has one and report through the callback.
#pragma once

#include <windows.h>

#include "audio/filters/AudioFilter.h"
#include "audio/codecs/Decoder.h"
#include "audio/streams/Stream.h"

class CodecRegistry;
class Player;

// Callback codes (also the offset of the main window's player messages).
enum PlayerEventCode : int {
  kPlayerEventOpen = 1,
  kPlayerEventClose = 2,
  kPlayerEventPlay = 3,
  kPlayerEventPause = 4,
  kPlayerEventStopOrEnd = 5,
  kPlayerEventFastForward = 6,
  kPlayerEventRewind = 7,
  kPlayerEventSeek = 8,
};

// Called on the worker thread after each command (result, argument), and
// with kPlayerEventStopOrEnd on the output device's thread whenever the
// output ends (argument 1 when the source ended). Never called with the
// player's state lock held.
typedef int (*PlayerCallback)(Player* player, int code, int result, int arg, void* user);

// The state word: bit 0 = a source is open; state & kPlayerModeMask is one
// of the modes below.
constexpr DWORD kPlayerOpen = 1;
constexpr DWORD kPlayerModeMask = 14;
constexpr DWORD kPlayerStopped = 0;
constexpr DWORD kPlayerPlaying = 2;
constexpr DWORD kPlayerPaused = 4;
constexpr DWORD kPlayerFastForwarding = 6;
constexpr DWORD kPlayerRewinding = 8;

// Player::GetBufferInfo questions.
constexpr int kPlayerBufferMs = 1;
constexpr int kPlayerBufferCount = 2;

class Player {
 protected:
  virtual ~Player() = default;

 public:
  // Takes the caller's registry reference over. threaded starts the worker
  // (refused while a source is open); otherwise commands run on the caller.
  virtual BOOL Init(CodecRegistry* registry, BOOL threaded) = 0;
  // Opens stream with decoder; neither becomes the player's.
  virtual BOOL OpenStreamWithDecoder(Stream* stream, Decoder* decoder) = 0;
  // Opens stream (stays the caller's) with a decoder chosen by fileName's
  // extension (the player's).
  virtual BOOL OpenStreamByName(Stream* stream, const WCHAR* fileName) = 0;
  // Opens a file or "http://" address; stream and decoder are the player's.
  virtual BOOL OpenFile(const WCHAR* pathOrUrl) = 0;
  virtual BOOL Play() = 0;
  virtual BOOL Pause() = 0;
  virtual BOOL Stop() = 0;
  virtual BOOL FastForward(BOOL on) = 0;
  virtual BOOL Rewind(BOOL on) = 0;
  // Milliseconds; moves with the elapsed time while fast-forwarding or
  // rewinding. Takes no lock.
  virtual DWORD GetPosition() = 0;
  virtual BOOL Seek(DWORD ms) = 0;
  // With noSync the word as it stands; otherwise after every command posted
  // before the call has run.
  virtual DWORD GetState(BOOL noSync) = 0;
  // *out = the decoder proxy (no reference; valid while the player lives).
  virtual BOOL GetDecoder(Decoder** out) = 0;
  // Puts the skip filter in front of the chain's head and keeps chainTail
  // (the caller's reference is taken over).
  virtual BOOL SetFilter(AudioFilter* chainTail) = 0;
  virtual BOOL GetCallback(PlayerCallback* function, void** user) = 0;
  virtual BOOL SetCallback(PlayerCallback function, void* user) = 0;
  virtual BOOL Reserved() = 0;
  virtual int GetBufferInfo(int which) = 0;
  virtual BOOL SetVolume(DWORD volume) = 0;
  virtual LONG AddRef() = 0;
  // At 0 the player closes (on its worker) and destroys itself.
  virtual LONG Release() = 0;
};

// A new player with one reference, or null when memory ran out.
Player* CreateWavePlayer();
