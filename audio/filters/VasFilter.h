// "VAS Audio Filter": voice activation. Removes long silences from a
// recording: each frame is classed quiet or loud by a gated envelope of its
// mono mix; quiet frames are held back in a pause buffer of three seconds;
// when sound returns, a pause that fitted into the buffer is put back in front
// of it, and a longer pause is dropped whole. Buffers therefore shrink, and
// grow by at most one pause buffer when a held pause is released, which
// Control 2 reports.
#pragma once

#include "audio/codecs/CodecDescriptor.h"
#include "audio/filters/FilterBase.h"
#include "audio/filters/GateEnvelope.h"

class VasFilter final : public FilterBase {
 public:
  // Frames whose gated envelope stays within this of zero are quiet.
  static constexpr int32_t kQuietLimit = 2000;

  VasFilter() = default;

  // Frames the pause buffer holds (three seconds of frames once opened).
  DWORD Capacity() const { return m_capacity; }

  // The code the envelope runs: Fastest (the default) or one form by name,
  // which the tests hold to the scalar code. Not locked: set it before the
  // filter is shared.
  void UseSimdPath(SimdPath path) { m_path = path; }

 private:
  ~VasFilter() override;

  BOOL OpenLocked(const WAVEFORMATEX& format) override;
  bool ReadyAfterUpstream() const override { return m_pause != nullptr; }
  BOOL ProcessLocked(AudioBuffer* buffer) override;
  UINT_PTR OutputBytesFor(UINT_PTR inputBytes) const override {
    return inputBytes + UINT_PTR{m_capacity} * FrameBytes();
  }
  void DropHeldLocked() override { m_held = 0; }

  // The pause being held while a buffer is processed: held frames, the
  // first stored of them in the pause buffer (from earlier buffers), the
  // rest in the buffer from frame start on.
  struct Pause {
    DWORD held = 0;
    DWORD stored = 0;
    DWORD start = 0;
  };

  // Puts the held pause back in front of the loud frame at readFrame;
  // false when the buffer has no room for a pause from an earlier buffer.
  bool ReleasePause(BYTE* data, DWORD frames, DWORD room, const Pause& pause, DWORD* readFrame,
                    DWORD* writeFrame) const;
  // Copies the pause's frames of this buffer behind those stored and holds
  // them all for the next buffer.
  void StorePause(const BYTE* data, const Pause& pause);

  GateEnvelope m_envelope;
  BYTE* m_pause = nullptr;  // owned, m_capacity frames of all channels
  DWORD m_capacity = 0;
  DWORD m_held = 0;
  SimdPath m_path = SimdPath::Fastest;
};

BOOL CreateVasFilter(void** out, const CodecEntry* entry, const CodecEntry* table);
