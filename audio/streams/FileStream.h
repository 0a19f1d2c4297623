// A Stream over one file of the device.
#pragma once

#include "audio/streams/Stream.h"
#include "win/types.h"

// Read and Write are ReadFile and WriteFile, Seek and Tell move and ask the
// file pointer, GetSize asks the file. Made through OpenFileStream.
class FileStream final : public Stream {
 public:
  enum class Access { ReadOnly, ReadWrite };

  // A stream over path: read-only shares reading with others and wants the
  // file to exist; read-write shares nothing and creates the file when it is
  // missing. Null when memory ran out; a stream whose file did not open has
  // handle 0 (ValidateStream releases it).
  static FileStream* Create(const WCHAR* path, Access access);

  HANDLE GetHandle() override;
  void SetBufferSize(DWORD bytes) override;
  DWORD Read(void* buffer, DWORD count) override;
  DWORD GetBuffer(const BYTE** data, DWORD* length) override;
  DWORD Write(const void* buffer, DWORD count) override;
  DWORD Seek(LONG offset, DWORD origin) override;
  DWORD Tell() override;
  DWORD GetSize() override;
  BOOL IsEof() override;
  BOOL Query(DWORD a, DWORD b) override;
  DWORD GetLastError() override;
  void Release() override;

 private:
  FileStream() = default;
  ~FileStream() override;

  HANDLE m_file = nullptr;
  bool m_closesFile = false;
};
