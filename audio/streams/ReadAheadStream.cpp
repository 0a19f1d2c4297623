#include "audio/streams/ReadAheadStream.h"

#include <cstring>
#include <new>

#include "foundation/Allocator.h"

namespace {

constexpr DWORD kSeekFailed = 0xFFFFFFFFu;

// Every caller's blocks must fit a 32-bit ring with room for one more.
constexpr DWORD kMaxRingBytes = 0x40000000u;

}  // namespace

DWORD ReadAheadStream::RingSizeFor(DWORD blockBytes, DWORD ringBytes) {
  const DWORD block = blockBytes != 0 ? blockBytes : kDefaultBlockBytes;
  const DWORD size = ringBytes > block ? ringBytes : block;
  if (size > kMaxRingBytes || block > kMaxRingBytes / 2) return 0;
  // The smallest multiple above size: a size that is already a whole number
  // of blocks gets one block more.
  return (size / block + 1) * block;
}

ReadAheadStream::ReadAheadStream(Stream* inner, bool ownsInner, DWORD readerWaitMs)
    : m_inner(inner), m_ownsInner(ownsInner), m_readerWaitMs(readerWaitMs) {
  InitializeCriticalSection(&m_lock);
}

ReadAheadStream::~ReadAheadStream() {
  if (m_thread != nullptr) CloseHandle(m_thread);
  if (m_fillEvent != nullptr) CloseHandle(m_fillEvent);
  if (m_dataEvent != nullptr) CloseHandle(m_dataEvent);
  if (m_fillIdleEvent != nullptr) CloseHandle(m_fillIdleEvent);
  DeleteCriticalSection(&m_lock);
  if (m_ring != nullptr) TheAllocator->Free(m_ring);
  if (m_ownsInner && m_inner != nullptr) m_inner->Release();
}

ReadAheadStream* ReadAheadStream::Create(Stream* inner, DWORD blockBytes, DWORD ringBytes, bool ownsInner,
                                         bool threaded, DWORD readerWaitMs) {
  if (inner == nullptr) return nullptr;
  ReadAheadStream* stream = new (std::nothrow) ReadAheadStream(inner, ownsInner, readerWaitMs);
  if (stream == nullptr) return nullptr;
  if (!stream->AllocateRing(blockBytes, ringBytes) || (threaded && !stream->StartFiller())) {
    stream->m_ownsInner = false;  // a failed creation leaves inner to the caller
    stream->Release();
    return nullptr;
  }
  return stream;
}

bool ReadAheadStream::AllocateRing(DWORD blockBytes, DWORD ringBytes) {
  // Tools and tests that never set up the program still get rings.
  // The program makes the allocator at start and frees it at exit; a stream
  // made outside that span (or a filler thread) must not make one of its own.
  if (TheAllocator == nullptr) return false;
  const DWORD size = RingSizeFor(blockBytes, ringBytes);
  if (size == 0) return false;
  m_ring = static_cast<BYTE*>(TheAllocator->Alloc(size));
  if (m_ring == nullptr) return false;
  m_ringSize = size;
  m_blockSize = blockBytes != 0 ? blockBytes : kDefaultBlockBytes;
  return true;
}

bool ReadAheadStream::StartFiller() {
  m_threaded = true;
  m_fillEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);  // reads ahead from the start
  m_dataEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_fillIdleEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  if (m_fillEvent == nullptr || m_dataEvent == nullptr || m_fillIdleEvent == nullptr) return false;
  ++m_owners;
  m_thread = CreateThread(nullptr, 0, FillerMain, this, 0, &m_threadId);
  if (m_thread == nullptr) {
    --m_owners;
    return false;
  }
  return true;
}

DWORD WINAPI ReadAheadStream::FillerMain(void* self) {
  static_cast<ReadAheadStream*>(self)->FillerLoop();
  return 0;
}

void ReadAheadStream::FillerLoop() {
  while (WaitForSingleObject(m_fillEvent, INFINITE) == WAIT_OBJECT_0 && !m_stop) {
    while (!m_stop) {
      const DWORD got = FillOneBlock();
      SetEvent(m_dataEvent);
      if (got == 0) break;  // ring full or source ended: wait to be woken
    }
  }
  DropOwner();
}

void ReadAheadStream::DropOwner() {
  if (--m_owners == 0) delete this;
}

// A fill waiting on a source that stopped sending (a silent server) is
// ended rather than waited for, when the ring owns the source and the
// source can end it; no new fill starts once the stop is set.
void ReadAheadStream::Release() {
  if (m_thread != nullptr) {
    Lock();
    m_stop = true;
    const bool reading = m_filling;
    Unlock();
    // Only a source the ring owns is ended: a lent one stays its owner's.
    if (reading && m_ownsInner) m_inner->Query(kStreamQueryAbortRead, 0);
    SetEvent(m_fillEvent);
    WaitForSingleObject(m_thread, m_readerWaitMs);
  }
  DropOwner();
}

DWORD ReadAheadStream::WriteOffsetLocked() const { return (m_readOffset + m_filled) % m_ringSize; }

DWORD ReadAheadStream::FillOneBlock() {
  Lock();
  if (m_stop || m_endOfSource || m_ringSize - m_filled < m_blockSize) {
    Unlock();
    return 0;
  }
  // The inner read runs without the lock, so that a reader is never held
  // behind a stalled source longer than its own wait. The block it fills
  // lies in the free part of the ring, which no reader touches; whoever
  // would move the ring or the inner stream waits for the fill to end.
  BYTE* target = m_ring + WriteOffsetLocked();
  m_filling = true;
  ResetEvent(m_fillIdleEvent);
  Unlock();
  DWORD got = m_inner->Read(target, m_blockSize);
  Lock();
  m_filling = false;
  SetEvent(m_fillIdleEvent);
  got = TakeBlockLocked(got);
  Unlock();
  return got;
}

void ReadAheadStream::WaitForFillIdleLocked() {
  while (m_filling) {
    Unlock();
    WaitForSingleObject(m_fillIdleEvent, INFINITE);
    Lock();
  }
}

DWORD ReadAheadStream::TakeBlockLocked(DWORD got) {
  if (got > m_blockSize) got = m_blockSize;  // a stream that claims more than it was given room for
  // A short or failed read ends the source.
  if (got < m_blockSize) m_endOfSource = true;
  m_filled += got;
  return got;
}

DWORD ReadAheadStream::FillOneBlockLocked() {
  if (m_endOfSource || m_ringSize - m_filled < m_blockSize) return 0;
  return TakeBlockLocked(m_inner->Read(m_ring + WriteOffsetLocked(), m_blockSize));
}

void ReadAheadStream::ConsumeLocked() {
  if (m_lent == 0) return;
  m_readOffset = (m_readOffset + m_lent) % m_ringSize;
  m_filled -= m_lent;
  m_position += m_lent;
  m_lent = 0;
  if (!m_threaded) return;
  if (m_filled == 0) ResetEvent(m_dataEvent);
  if (m_ringSize - m_filled >= m_blockSize && !m_endOfSource) SetEvent(m_fillEvent);
}

bool ReadAheadStream::WaitForDataLocked() {
  const DWORD start = GetTickCount();
  while (m_filled == 0 && !m_endOfSource) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= m_readerWaitMs) return false;
    Unlock();
    // The data event can be stale (set for bytes already consumed), so the
    // state is looked at again after every wake.
    WaitForSingleObject(m_dataEvent, m_readerWaitMs - elapsed);
    Lock();
  }
  return true;
}

DWORD ReadAheadStream::GetBuffer(const BYTE** data, DWORD* length) {
  if (data == nullptr || length == nullptr) return 0;
  Lock();
  ConsumeLocked();
  if (m_filled == 0 && !m_endOfSource) {
    if (m_threaded) {
      if (!WaitForDataLocked()) {
        Unlock();
        return 0;
      }
    } else {
      FillOneBlockLocked();
    }
  }
  DWORD available = m_ringSize - m_readOffset;
  if (m_filled < available) available = m_filled;
  if (*length == 0 || available < *length) *length = available;
  *data = m_ring + m_readOffset;
  m_lent = *length;
  Unlock();
  return *length;
}

DWORD ReadAheadStream::Read(void* buffer, DWORD count) {
  if (buffer == nullptr || count < 1) return 0;
  BYTE* target = static_cast<BYTE*>(buffer);
  DWORD copied = 0;
  while (copied < count) {
    const BYTE* data = nullptr;
    DWORD length = count - copied;
    if (GetBuffer(&data, &length) == 0) break;
    memcpy(target + copied, data, length);
    copied += length;
  }
  Lock();
  ConsumeLocked();
  Unlock();
  return copied;
}

void ReadAheadStream::DropBufferedLocked() {
  m_filled = 0;
  m_readOffset = 0;
  if (m_threaded) ResetEvent(m_dataEvent);
}

void ReadAheadStream::SetBufferSize(DWORD bytes) {
  Lock();
  WaitForFillIdleLocked();
  const DWORD size = RingSizeFor(m_blockSize, bytes);
  BYTE* ring = (m_lent != 0 || size == 0) ? nullptr : static_cast<BYTE*>(TheAllocator->Alloc(size));
  if (ring != nullptr) {
    TheAllocator->Free(m_ring);
    m_ring = ring;
    m_ringSize = size;
    // Reading goes on where the inner stream stands.
    m_position += m_filled;
    DropBufferedLocked();
    if (m_threaded && !m_endOfSource) SetEvent(m_fillEvent);
  }
  Unlock();
}

DWORD ReadAheadStream::Seek(LONG offset, DWORD origin) {
  Lock();
  WaitForFillIdleLocked();
  ConsumeLocked();
  long long target;
  switch (origin) {
    case kSeekFromStart: target = offset; break;
    case kSeekFromCurrent: target = static_cast<long long>(m_position) + offset; break;
    case kSeekFromEnd: {
      const DWORD size = m_inner->GetSize();
      target = size == kUnknownStreamSize ? -1 : static_cast<long long>(size) + offset;
      break;
    }
    default: target = -1; break;
  }
  if (target < 0 || target > 0x7FFFFFFF) {
    Unlock();
    return kSeekFailed;
  }
  if (target >= m_position && target < static_cast<long long>(m_position) + m_filled) {
    m_lent = static_cast<DWORD>(target - m_position);
    ConsumeLocked();
  } else {
    DropBufferedLocked();
    m_endOfSource = false;
    m_position = static_cast<DWORD>(target);
    m_inner->Seek(static_cast<LONG>(target), kSeekFromStart);
    m_endOfSource = m_inner->IsEof() != FALSE;
    if (m_threaded) SetEvent(m_fillEvent);
  }
  const DWORD position = m_position;
  Unlock();
  return position;
}

HANDLE ReadAheadStream::GetHandle() { return m_inner != nullptr ? m_inner->GetHandle() : nullptr; }

DWORD ReadAheadStream::Write(const void*, DWORD) { return 0; }

DWORD ReadAheadStream::Tell() { return m_position; }

DWORD ReadAheadStream::GetSize() { return m_inner->GetSize(); }

BOOL ReadAheadStream::IsEof() {
  Lock();
  const BOOL ended = m_endOfSource && m_filled == 0;
  Unlock();
  return ended;
}

BOOL ReadAheadStream::Query(DWORD a, DWORD b) {
  return m_inner != nullptr && m_inner->Query(a, b) != 0 ? TRUE : FALSE;
}

DWORD ReadAheadStream::GetLastError() { return ::GetLastError(); }
