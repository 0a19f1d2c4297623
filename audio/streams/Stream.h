// The byte-stream interface through which the audio engine and its plug-ins
// read and write every byte.
#pragma once

#include "win/types.h"

// Origins of Stream::Seek.
constexpr DWORD kSeekFromStart = 0;
constexpr DWORD kSeekFromCurrent = 1;
constexpr DWORD kSeekFromEnd = 2;

// Answer of Stream::GetSize when the size is not known.
constexpr DWORD kUnknownStreamSize = 0xFFFFFFFFu;

// Stream::Query code (second argument 0): ends a Read that blocks on
// another thread, waiting for a source that stopped sending, so that the
// stream's owner need not wait for it. TRUE when the stream could (an HTTP
// stream: its request is closed and it reads nothing more); other streams
// answer 0. The only question the system itself asks a stream.
constexpr DWORD kStreamQueryAbortRead = 0x56415254;

// Decoders and encoders in plug-in libraries call these slots, so their order
// is a fixed contract. A stream has a single owner (no reference count), who
// calls Release exactly once; a stream lent to a decoder or encoder stays the
// lender's and is never released by the borrower. Streams are not
// thread-safe: one thread at a time uses them.
class Stream {
 public:
  // The native handle (file, HTTP request or the inner stream's); 0 or
  // INVALID_HANDLE_VALUE means the stream is not open.
  virtual HANDLE GetHandle() = 0;
  // Only the read-ahead stream uses it.
  virtual void SetBufferSize(DWORD bytes) = 0;
  // Bytes read into buffer; 0 at the end or on failure.
  virtual DWORD Read(void* buffer, DWORD count) = 0;
  // Zero-copy access to buffered data; only the read-ahead stream supports it,
  // every other stream answers 0. *data stays valid until the next call.
  virtual DWORD GetBuffer(const BYTE** data, DWORD* length) = 0;
  // Bytes accepted. Fewer than count means the rest is lost (full storage);
  // read-only streams answer 0.
  virtual DWORD Write(const void* buffer, DWORD count) = 0;
  // Moves to offset from origin (kSeekFrom...) and answers the new position.
  virtual DWORD Seek(LONG offset, DWORD origin) = 0;
  virtual DWORD Tell() = 0;
  // Total size in bytes, kUnknownStreamSize when unknown.
  virtual DWORD GetSize() = 0;
  // Unless a stream says otherwise: Tell() >= GetSize() as signed 32-bit
  // numbers, so a stream of unknown size reports its end at once.
  virtual BOOL IsEof() = 0;
  // Every stream of the system answers 0 (the read-ahead stream asks its
  // inner one), but to kStreamQueryAbortRead.
  virtual BOOL Query(DWORD a, DWORD b) = 0;
  // The calling thread's last system error code.
  virtual DWORD GetLastError() = 0;
  // Destroys the stream; the pointer is dead afterwards.
  virtual void Release() = 0;

 protected:
  virtual ~Stream() = default;
};
