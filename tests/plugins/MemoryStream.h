// A write-only Stream into memory that can play full storage: after a given
// number of bytes it takes only what still fits, as a full disk does.
#pragma once

#include <string>
#include <vector>

#include "audio/streams/Stream.h"

class MemoryStream final : public Stream {
 public:
  static constexpr DWORD kNoLimit = 0xFFFFFFFFu;

  explicit MemoryStream(DWORD capacity = kNoLimit) : m_capacity(capacity) {}
  ~MemoryStream() override = default;

  // Storage runs out at this many bytes in total from now on.
  void SetCapacity(DWORD capacity) { m_capacity = capacity; }

  const std::string& Bytes() const { return m_bytes; }
  // Byte counts of every Write call, in order, as the caller asked for them.
  const std::vector<DWORD>& WriteSizes() const { return m_writeSizes; }
  int ShortWrites() const { return m_shortWrites; }

  HANDLE GetHandle() override { return reinterpret_cast<HANDLE>(1); }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void*, DWORD) override { return 0; }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  DWORD Write(const void* buffer, DWORD count) override;
  DWORD Seek(LONG, DWORD) override { return static_cast<DWORD>(m_bytes.size()); }
  DWORD Tell() override { return static_cast<DWORD>(m_bytes.size()); }
  DWORD GetSize() override { return static_cast<DWORD>(m_bytes.size()); }
  BOOL IsEof() override { return FALSE; }
  BOOL Query(DWORD, DWORD) override { return FALSE; }
  DWORD GetLastError() override { return 0; }
  // Owned by the test, which keeps it on the stack.
  void Release() override {}

 private:
  DWORD m_capacity;
  std::string m_bytes;
  std::vector<DWORD> m_writeSizes;
  int m_shortWrites = 0;
};
