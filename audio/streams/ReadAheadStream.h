// A Stream that reads another stream in whole blocks into a ring buffer ahead
// of its reader: on a filler thread of its own (playback: a slow card or
// network connection then does not stall the audio refill) or on the reader's
// thread. The only stream that offers zero-copy reading (GetBuffer).
//
// The ring is a whole number of blocks and every fill writes one whole block
// at the write offset, so a block never wraps around the ring's end; only the
// last read before the end of the source is shorter than a block.
#pragma once

#include <atomic>

#include <windows.h>

#include "audio/streams/Stream.h"

class ReadAheadStream final : public Stream {
 public:
  static constexpr DWORD kDefaultBlockBytes = 32768;
  // How long a reader waits for the filler thread before it takes the source
  // as ended.
  static constexpr DWORD kReaderWaitMs = 10000;

  // A stream over inner (released with the stream when ownsInner), or null
  // when the ring (from the program's allocator, which must exist), the
  // thread or its events could not be had; inner then stays the caller's. The ring holds the smallest whole number of blocks
  // above max(ringBytes, block). readerWaitMs is kReaderWaitMs but for tests.
  static ReadAheadStream* Create(Stream* inner, DWORD blockBytes, DWORD ringBytes, bool ownsInner, bool threaded,
                                 DWORD readerWaitMs = kReaderWaitMs);

  // The ring size the rule above gives.
  static DWORD RingSizeFor(DWORD blockBytes, DWORD ringBytes);

  HANDLE GetHandle() override;
  // Only while nothing is lent: a new ring sized from bytes; what the old ring
  // buffered is dropped and reading goes on where the inner stream stands.
  void SetBufferSize(DWORD bytes) override;
  DWORD Read(void* buffer, DWORD count) override;
  // *data points into the ring and stays valid until the next call; what it
  // lends counts as read at the next call. A non-zero *length asks for that
  // many bytes; fewer come at the ring's end or when fewer are buffered.
  DWORD GetBuffer(const BYTE** data, DWORD* length) override;
  DWORD Write(const void* buffer, DWORD count) override;
  // Within the buffered bytes the ring only moves on; elsewhere it is dropped
  // and the inner stream sought. 0xFFFFFFFF for a bad origin or a target
  // before the start.
  DWORD Seek(LONG offset, DWORD origin) override;
  DWORD Tell() override;
  DWORD GetSize() override;
  // The source ended and nothing is buffered.
  BOOL IsEof() override;
  BOOL Query(DWORD a, DWORD b) override;
  DWORD GetLastError() override;
  // Stops the filler (waiting up to kReaderWaitMs for it) and frees
  // everything. A filler still stuck in a read of the inner stream after
  // that is left to finish it and frees the stream itself.
  void Release() override;

  // For tests: the ring's size in bytes.
  DWORD RingSize() const { return m_ringSize; }

 private:
  ReadAheadStream(Stream* inner, bool ownsInner, DWORD readerWaitMs);
  ~ReadAheadStream() override;

  bool AllocateRing(DWORD blockBytes, DWORD ringBytes);
  bool StartFiller();
  static DWORD WINAPI FillerMain(void* self);
  void FillerLoop();
  // The owner's or the filler's end of the stream; the last one frees it.
  void DropOwner();

  // Reads one block into the free part of the ring; the bytes read.
  DWORD FillOneBlock();
  DWORD FillOneBlockLocked();
  DWORD TakeBlockLocked(DWORD got);
  // Waits (lock not held meanwhile) until no fill is reading the inner stream.
  void WaitForFillIdleLocked();
  // Applies what the last GetBuffer lent.
  void ConsumeLocked();
  void DropBufferedLocked();
  // Waits (lock not held) until data or the end of the source is there.
  bool WaitForDataLocked();
  DWORD WriteOffsetLocked() const;

  void Lock() { EnterCriticalSection(&m_lock); }
  void Unlock() { LeaveCriticalSection(&m_lock); }

  Stream* m_inner;
  bool m_ownsInner;
  DWORD m_readerWaitMs;

  BYTE* m_ring = nullptr;
  DWORD m_ringSize = 0;
  DWORD m_blockSize = 0;
  DWORD m_readOffset = 0;  // of the next unread byte in the ring
  DWORD m_filled = 0;      // buffered and not consumed (lent bytes included)
  DWORD m_lent = 0;
  DWORD m_position = 0;    // of the byte at m_readOffset
  bool m_endOfSource = false;

  bool m_threaded = false;
  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
  // Read by the filler between blocks, set by Release on the owner's thread.
  std::atomic<bool> m_stop{false};
  std::atomic<LONG> m_owners{1};  // the owner, plus the filler while it runs
  HANDLE m_fillEvent = nullptr;
  HANDLE m_dataEvent = nullptr;
  HANDLE m_fillIdleEvent = nullptr;  // set while no fill reads the inner stream
  bool m_filling = false;
  CRITICAL_SECTION m_lock;
};
