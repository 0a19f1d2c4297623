// Decoding component: a Stream in, PCM out. Every decoder comes from a plug-in
// library outside the system.
#pragma once

#include "audio/codecs/AudioBuffer.h"
#include "audio/codecs/MediaInfo.h"
#include "audio/streams/Stream.h"
#include "win/types.h"

// Decoder::Control id the player sends (a = b = 0) when its output device has
// ended, by stop or by the end of the data.
constexpr DWORD kDecoderOutputEnded = 102;
// Unit of Decoder::GetPosition and Decoder::Seek.
constexpr DWORD kPositionMilliseconds = 1;

// The slot order is a fixed contract with plug-ins outside the system; slot 7
// is the implementation's virtual destructor. A decoder has one owner and no
// reference count. Not thread-safe: the player reaches it through a locking
// proxy.
class Decoder {
 public:
  // Fills *out (zeroed by the caller). The input stays the caller's and must
  // outlive the decoder's use of it.
  virtual BOOL Open(Stream* input, MediaInfo* out) = 0;
  // Fills up to buffer->capacity bytes of PCM in the MediaInfo format and sets
  // buffer->length; FALSE = no more data (end of source or error).
  virtual BOOL Read(AudioBuffer* buffer) = 0;
  virtual int Control(DWORD id, UINT_PTR a, UINT_PTR b) = 0;
  // *out = the decoder's own MediaInfo, valid while the decoder lives.
  virtual void GetInfo(MediaInfo** out) = 0;
  // Current read position in unit (kPositionMilliseconds).
  virtual DWORD GetPosition(DWORD unit) = 0;
  // Negative = failure.
  virtual int Seek(DWORD position, DWORD unit) = 0;
  // Releases the decoder; the owner forgets the pointer.
  virtual void Release() = 0;

 protected:
  virtual ~Decoder() = default;
};
