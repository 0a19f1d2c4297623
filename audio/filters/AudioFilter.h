// Reference-counted in-place PCM filter, linked into chains.
#pragma once

#include "audio/codecs/AudioBuffer.h"
#include "mmsystem.h"
#include "win/types.h"

// AudioFilter::Control ids common to all filters; ids from 17 up are each
// filter's own.
// Output bytes produced for a input bytes, for the chain up to this filter.
constexpr DWORD kFilterOutputBytes = 2;
// Input bytes needed for a output bytes, for the chain up to this filter.
constexpr DWORD kFilterInputBytes = 3;
// a != 0 bypasses the filter (Process still runs the upstream), a = 0 activates it.
constexpr DWORD kFilterBypass = 4;
// Drops audio the filter holds back for later output (the voice activation's
// held pause), without touching the rest of its state; result 0. A filter
// answers it for itself only: the recorder sends it to every filter of its
// chain when a paused recording resumes, since what was held back then came
// from the paused span.
constexpr DWORD kFilterDropHeld = 5;
// The first id a filter defines for itself.
constexpr DWORD kFilterFirstOwnControl = 17;

// A chain is linked from its tail to its head: the owner holds one reference
// to the tail, each filter one to its upstream. Process on the tail runs the
// head first and the tail last; Control 2 and 3 on the tail answer for the
// whole chain. Every filter guards each operation with a lock of its own and
// holds it while it calls its upstream, so locks are taken from tail to head.
// Slot 9 is the implementation's virtual destructor.
class AudioFilter {
 public:
  // Copies the 18 bytes as the input format and resets the filter's state;
  // FALSE for a format the filter cannot process.
  virtual BOOL Open(const WAVEFORMATEX* format) = 0;
  // Runs the upstream's Process on the same buffer first (passing its failure
  // on), then works on buffer->data in place; may change buffer->length up to
  // buffer->capacity. A buffer with null data, zero capacity or zero length is
  // returned unchanged with success.
  virtual BOOL Process(AudioBuffer* buffer) = 0;
  // *out = the upstream with a reference added, or null.
  virtual void GetUpstream(AudioFilter** out) = 0;
  // Releases the previous upstream and keeps the new one without adding a
  // reference: the caller hands its reference over.
  virtual void SetUpstream(AudioFilter* upstream) = 0;
  virtual void GetInFormat(WAVEFORMATEX* out) = 0;
  // Equal to the input format except in converters and the resampler.
  virtual void GetOutFormat(WAVEFORMATEX* out) = 0;
  // Arguments and result are pointer-sized: some ids take or return pointers.
  virtual UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) = 0;
  virtual LONG AddRef() = 0;
  // At 0 the filter releases its upstream and deletes itself.
  virtual LONG Release() = 0;

 protected:
  virtual ~AudioFilter() = default;
};
