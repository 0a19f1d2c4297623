#include "audio/streams/BufferedFileWriter.h"

#include <cstring>
#include <new>

#include "windows.h"

namespace {

bool IsValidHandle(HANDLE file) { return file != nullptr && file != INVALID_HANDLE_VALUE; }

}  // namespace

BufferedFileWriter* BufferedFileWriter::Create(HANDLE file, DWORD bufferSize, DWORD preallocBytes, BOOL* preallocOk) {
  BufferedFileWriter* writer = new (std::nothrow) BufferedFileWriter();
  if (writer == nullptr || !IsValidHandle(file) || bufferSize == 0) return writer;
  // Without its buffer the writer keeps no handle, so that the factory reports
  // failure instead of writing through a missing buffer.
  writer->m_buffer = new (std::nothrow) BYTE[bufferSize];
  if (writer->m_buffer == nullptr) return writer;
  writer->m_file = file;
  writer->m_bufferSize = bufferSize;
  if (preallocBytes != 0) writer->Preallocate(preallocBytes, preallocOk);
  return writer;
}

// Reserves the space at once, so that a long recording does not find the
// storage full halfway; Release cuts what was not used.
void BufferedFileWriter::Preallocate(DWORD bytes, BOOL* ok) {
  const bool moved = SetFilePointer(m_file, static_cast<LONG>(bytes), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  const bool extended = moved && SetEndOfFile(m_file);
  const bool back = SetFilePointer(m_file, 0, nullptr, FILE_BEGIN) == 0;
  if (ok != nullptr) *ok = moved && extended && back;
}

BufferedFileWriter::~BufferedFileWriter() {
  if (IsOpen()) {
    // Nobody is left to hear about a failed last flush; what was lost is simply
    // not part of the file.
    (void)Flush();
    SetFilePointer(m_file, static_cast<LONG>(m_highWater), nullptr, FILE_BEGIN);
    SetEndOfFile(m_file);
    CloseHandle(m_file);
  }
  delete[] m_buffer;
}

HANDLE BufferedFileWriter::GetHandle() { return IsOpen() ? m_file : INVALID_HANDLE_VALUE; }

void BufferedFileWriter::SetBufferSize(DWORD) {}

DWORD BufferedFileWriter::Read(void*, DWORD) { return 0; }

DWORD BufferedFileWriter::GetBuffer(const BYTE**, DWORD*) { return 0; }

DWORD BufferedFileWriter::Write(const void* buffer, DWORD count) {
  if (!IsOpen() || buffer == nullptr || count == 0) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  const DWORD room = m_bufferSize - m_buffered;
  if (count < room) {
    Buffer(bytes, count);
    return count;
  }
  // Fill the buffer and hand it to the file; then whole blocks go straight
  // from the caller's memory and the rest waits in the buffer.
  Buffer(bytes, room);
  if (!Flush()) return 0;
  DWORD left = count - room;
  bytes += room;
  while (left >= m_bufferSize) {
    if (!WriteToFile(bytes, m_bufferSize)) return 0;
    bytes += m_bufferSize;
    left -= m_bufferSize;
  }
  Buffer(bytes, left);
  return count;
}

void BufferedFileWriter::Buffer(const BYTE* bytes, DWORD count) {
  std::memcpy(m_buffer + m_buffered, bytes, count);
  m_buffered += count;
}

bool BufferedFileWriter::Flush() {
  if (m_buffered == 0) return true;
  const DWORD pending = m_buffered;
  m_buffered = 0;  // written or lost: the buffer starts empty either way
  return WriteToFile(m_buffer, pending);
}

bool BufferedFileWriter::WriteToFile(const BYTE* bytes, DWORD count) {
  DWORD written = 0;
  const BOOL ok = WriteFile(m_file, bytes, count, &written, nullptr);
  m_filePosition += written;
  if (m_filePosition > m_highWater) m_highWater = m_filePosition;
  return ok && written == count;
}

DWORD BufferedFileWriter::Seek(LONG offset, DWORD origin) {
  if (!IsOpen()) return 0;
  if (!Flush()) return INVALID_SET_FILE_POINTER;
  const DWORD position = SetFilePointer(m_file, offset, nullptr, origin);
  if (position == INVALID_SET_FILE_POINTER) return INVALID_SET_FILE_POINTER;
  m_filePosition = position;
  return position;
}

DWORD BufferedFileWriter::Tell() { return IsOpen() ? m_filePosition + m_buffered : 0; }

DWORD BufferedFileWriter::GetSize() {
  const DWORD buffered = Tell();
  return buffered > m_highWater ? buffered : m_highWater;
}

BOOL BufferedFileWriter::IsEof() { return FALSE; }

BOOL BufferedFileWriter::Query(DWORD, DWORD) { return FALSE; }

DWORD BufferedFileWriter::GetLastError() { return ::GetLastError(); }

void BufferedFileWriter::Release() { delete this; }
