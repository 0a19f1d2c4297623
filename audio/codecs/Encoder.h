// Reference-counted encoding component: PCM in, a compressed file written
// through the host's output Stream.
#pragma once

#include "audio/codecs/AudioBuffer.h"
#include "audio/codecs/FormatBlock.h"
#include "audio/streams/Stream.h"
#include "win/types.h"

// Encoder::Control ids the system uses.
// a = const WAVEFORMATEX*: 1 when the encoder accepts that PCM format, else 0.
constexpr DWORD kEncoderAcceptsFormat = 202;
// Number of quality levels N; FormatBlock::quality runs 0 .. N-1.
constexpr DWORD kEncoderQualityLevels = 203;
// Nominal bit rate in kbit/s, 0 when it cannot be estimated: a = const
// WAVEFORMATEX* and b = quality level, or a = 0 and b = const FormatBlock*
// (whose own quality byte counts).
constexpr DWORD kEncoderBitrateKbps = 204;

// Plug-ins built separately rely on the slot order; implementations put their
// virtual destructor after the seven operations. Not thread-safe: the host
// serialises calls through a locking proxy. Life: created (count 1) -> Open ->
// any number of Encode -> Finish -> destroyed by the last Release. Finish
// reports write failures; Release only frees.
class Encoder {
 public:
  // Both arguments non-null. Keeps a copy of the 19 bytes of format and writes
  // everything it produces, headers included, through output->Write. The
  // output stays the caller's and must outlive the encoder's use of it.
  virtual BOOL Open(Stream* output, const FormatBlock* format) = 0;
  // Consumes buffer->length bytes of PCM in the opened format. FALSE for a null
  // buffer or when the output took fewer bytes than offered (full storage).
  virtual BOOL Encode(AudioBuffer* buffer) = 0;
  // kEncoder... ids; any other id answers 0 unless the encoder defines it.
  // Arguments are pointer-sized because some ids take a pointer.
  virtual int Control(DWORD id, UINT_PTR a, UINT_PTR b) = 0;
  // *out = the encoder's own copy of the format, valid while the encoder lives
  // (zeroed before Open).
  virtual void GetFormat(FormatBlock** out) = 0;
  // Ends the stream and writes everything still pending; FALSE on a short write.
  virtual BOOL Finish() = 0;
  // New count (interlocked).
  virtual LONG AddRef() = 0;
  // New count (interlocked); at 0 the encoder frees its state and deletes itself.
  virtual LONG Release() = 0;

 protected:
  virtual ~Encoder() = default;
};
