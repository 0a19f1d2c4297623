// What every built-in filter shares: the reference count, the lock, the
// upstream link, the stored input format, the bypass switch, the common part
// of Process and the byte-count questions that travel up the chain.
//
// Each public operation takes the filter's lock and then calls the filter's
// own part (the *Locked hooks), so a derived filter never locks by itself.
// Process keeps the lock while it runs the upstream filter, so a chain takes
// its locks from the tail to the head.
#pragma once

#include <windows.h>

#include "audio/filters/AudioFilter.h"

class FilterBase : public AudioFilter {
 public:
  FilterBase(const FilterBase&) = delete;
  FilterBase& operator=(const FilterBase&) = delete;

  BOOL Open(const WAVEFORMATEX* format) final;
  BOOL Process(AudioBuffer* buffer) final;
  void GetUpstream(AudioFilter** out) final;
  // A link that would close a loop (the new upstream already runs this
  // filter) is refused: the handed-over reference is released and the
  // previous upstream stays.
  void SetUpstream(AudioFilter* upstream) final;
  void GetInFormat(WAVEFORMATEX* out) final;
  void GetOutFormat(WAVEFORMATEX* out) final;
  UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) final;
  LONG AddRef() final;
  LONG Release() final;

 protected:
  FilterBase();
  ~FilterBase() override;

  // Opens for a non-null format; stores it where the filter's rules say so.
  virtual BOOL OpenLocked(const WAVEFORMATEX& format) = 0;

  // Checked before the upstream runs; false fails Process at once.
  virtual bool ReadyBeforeUpstream() const { return true; }
  // Checked after the upstream succeeded; false fails Process.
  virtual bool ReadyAfterUpstream() const { return true; }
  // The filter's own work on a non-empty buffer whose length fits its
  // capacity, after the upstream succeeded, while not bypassed.
  virtual BOOL ProcessLocked(AudioBuffer* buffer) = 0;

  // The filter's own ratio between the bytes it takes and gives.
  virtual UINT_PTR OutputBytesFor(UINT_PTR inputBytes) const { return inputBytes; }
  virtual UINT_PTR InputBytesFor(UINT_PTR outputBytes) const { return outputBytes; }
  virtual void OutFormatLocked(WAVEFORMATEX* out) const { *out = m_format; }
  // Forgets audio held back for later output.
  virtual void DropHeldLocked() {}
  // Ids other than the common 2 to 5.
  virtual UINT_PTR ControlLocked(DWORD id, UINT_PTR a, UINT_PTR b) { return 0; }

  // Bytes in one frame of the stored format, from its channel count (the
  // stored block alignment is not trusted); 0 while no channels are known.
  DWORD FrameBytes() const { return 2u * m_format.nChannels; }

  WAVEFORMATEX m_format;
  bool m_bypassed = false;

 private:
  bool WouldCloseLoop(AudioFilter* upstream);

  AudioFilter* m_upstream = nullptr;
  CRITICAL_SECTION m_lock;
  LONG volatile m_refCount = 1;
};
