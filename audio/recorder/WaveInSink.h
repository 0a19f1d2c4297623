// The owner's side of a WaveInDevice: where captured buffers go and where the
// device reports that it has stopped.
#pragma once

#include "win/types.h"

// Both operations run on the device's processing thread. The device ignores
// their results; the defaults accept everything.
class WaveInSink {
 public:
  // One filled buffer: bytes of PCM at data. data stays valid until the call
  // returns and lies in a block of the device's allocation size, so the owner
  // may lengthen the audio in place up to that size.
  virtual BOOL OnData(BYTE* data, DWORD bytes) { return TRUE; }
  // The device has stopped; no OnData follows. Called exactly once per close
  // that succeeded.
  virtual BOOL OnDeviceEnd() { return TRUE; }

 protected:
  ~WaveInSink() = default;
};
