// The write-only Stream of every file the audio engine writes: it collects
// small pieces (Ogg page headers of a few dozen bytes) in one block and hands
// the file whole blocks, so that a recording costs one WriteFile per block.
#pragma once

#include "audio/streams/Stream.h"
#include "win/types.h"

// Only bytes that reached the file count: a failed WriteFile neither moves the
// position nor the high-water mark, so that the file is never extended over
// data that was lost. Release flushes and cuts the file at the furthest byte
// written (dropping a preallocated or sought-over tail); it cannot report a
// failed last flush, so a caller that must know seeks (which flushes) first.
class BufferedFileWriter final : public Stream {
 public:
  // Takes file over when it is valid (neither 0 nor INVALID_HANDLE_VALUE) and
  // the buffer of bufferSize bytes could be allocated; otherwise the writer has
  // no handle and leaves file to the caller. With preallocBytes != 0 the file
  // is first extended to that size; *preallocOk (may be null) tells whether that
  // worked and is written only then. Null when memory ran out.
  static BufferedFileWriter* Create(HANDLE file, DWORD bufferSize, DWORD preallocBytes, BOOL* preallocOk);

  HANDLE GetHandle() override;
  void SetBufferSize(DWORD bytes) override;
  DWORD Read(void* buffer, DWORD count) override;
  DWORD GetBuffer(const BYTE** data, DWORD* length) override;
  // count when every byte was buffered or written; 0 when a write to the file
  // failed (the bytes of that block are lost) or there is nothing to write.
  DWORD Write(const void* buffer, DWORD count) override;
  // Flushes, then moves the file pointer; 0xFFFFFFFF when the flush or the
  // move failed (the position then stays where the file's data ends).
  DWORD Seek(LONG offset, DWORD origin) override;
  DWORD Tell() override;
  // The furthest position reached by writing, buffered bytes included.
  DWORD GetSize() override;
  BOOL IsEof() override;
  BOOL Query(DWORD a, DWORD b) override;
  DWORD GetLastError() override;
  void Release() override;

 private:
  BufferedFileWriter() = default;
  ~BufferedFileWriter() override;

  bool IsOpen() const { return m_file != nullptr; }
  void Preallocate(DWORD bytes, BOOL* ok);
  [[nodiscard]] bool Flush();
  [[nodiscard]] bool WriteToFile(const BYTE* bytes, DWORD count);
  void Buffer(const BYTE* bytes, DWORD count);

  HANDLE m_file = nullptr;  // null without a file
  BYTE* m_buffer = nullptr;
  DWORD m_bufferSize = 0;
  DWORD m_buffered = 0;      // bytes waiting in the buffer
  DWORD m_filePosition = 0;  // the file pointer: where the buffer's bytes will go
  DWORD m_highWater = 0;     // the furthest byte that reached the file
};
