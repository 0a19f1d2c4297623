// The two calls through which a wave output device asks its owner for audio
// and reports that it has ended.
#pragma once

#include "mmsystem.h"

// Both calls run on the device's own thread.
class WaveOutSink {
 public:
  // header's buffer has played. Fill it (its first three fields are an
  // AudioBuffer of up to bufferBytes) and answer TRUE to queue it again, or
  // FALSE to let it rest. Called with the device's lock held.
  virtual BOOL OnBufferDone(WAVEHDR* header, DWORD bufferBytes) { return TRUE; }
  // The device has closed; its last call.
  virtual void OnDeviceEnd() {}

 protected:
  ~WaveOutSink() = default;
};
