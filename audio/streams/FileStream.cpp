/*
 * Reads, writes, seeks and size queries go straight to Win32 on one file handle, so the system's
 * file pointer is the only position and Read, Write, Seek and Tell share it. Nothing is buffered
 * here, which is why SetBufferSize does nothing and GetBuffer lends 0 bytes.
 */
#include "audio/streams/FileStream.h"

#include <new>

#include "windows.h"

FileStream* FileStream::Create(const WCHAR* path, Access access) {
  FileStream* stream = new (std::nothrow) FileStream();
  if (stream == nullptr) return nullptr;
  HANDLE file = access == Access::ReadOnly
                    ? CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr)
                    : CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE; m_file then stays null, and m_closesFile
  // stays false so that the destructor closes nothing.
  if (file != INVALID_HANDLE_VALUE && file != nullptr) {
    stream->m_file = file;
    stream->m_closesFile = true;
  }
  return stream;
}

FileStream::~FileStream() {
  if (m_closesFile) CloseHandle(m_file);
}

HANDLE FileStream::GetHandle() { return m_file; }

void FileStream::SetBufferSize(DWORD) {}

DWORD FileStream::Read(void* buffer, DWORD count) {
  DWORD read = 0;
  if (!ReadFile(m_file, buffer, count, &read, nullptr)) return 0;
  return read;
}

DWORD FileStream::GetBuffer(const BYTE**, DWORD*) { return 0; }

DWORD FileStream::Write(const void* buffer, DWORD count) {
  DWORD written = 0;
  if (!WriteFile(m_file, buffer, count, &written, nullptr)) return 0;
  return written;
}

DWORD FileStream::Seek(LONG offset, DWORD origin) { return SetFilePointer(m_file, offset, nullptr, origin); }

DWORD FileStream::Tell() { return SetFilePointer(m_file, 0, nullptr, FILE_CURRENT); }

DWORD FileStream::GetSize() { return GetFileSize(m_file, nullptr); }

// An empty file is at its end at once (0 >= 0). Without a file both calls answer 0xFFFFFFFF, and
// -1 >= -1 counts as ended too.
BOOL FileStream::IsEof() { return static_cast<LONG>(Tell()) >= static_cast<LONG>(GetSize()); }

BOOL FileStream::Query(DWORD, DWORD) { return FALSE; }

DWORD FileStream::GetLastError() { return ::GetLastError(); }

void FileStream::Release() { delete this; }
