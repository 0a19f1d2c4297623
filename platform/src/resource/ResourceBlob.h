// Read access to a compiled resource blob (the layout is in
// ResourceFormat.h). Every offset is checked once, when the blob is opened:
// a damaged blob is refused as a whole and never read out of bounds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// A type or name of a resource as the API passes it: an integer id packed in
// the pointer (MAKEINTRESOURCE), "#123" for the id 123, or a name compared
// without case.
class ResourceKey {
 public:
  explicit ResourceKey(LPCWSTR key);
  static ResourceKey FromId(uint32_t id) { return ResourceKey(id); }

  bool IsValid() const { return m_valid; }
  bool IsNamed() const { return m_name != nullptr; }
  uint32_t Id() const { return m_id; }
  const WCHAR* Name() const { return m_name; }

 private:
  explicit ResourceKey(uint32_t id) : m_id(id), m_name(nullptr), m_valid(id <= 0xFFFF) {}

  uint32_t m_id = 0;
  const WCHAR* m_name = nullptr;
  bool m_valid = false;
};

class ResourceBlob {
 public:
  ResourceBlob() = default;

  // Checks the blob: header, directory, name pool, data ranges, order of
  // the directory and checksum. A blob of a module's mapping (its loading,
  // not 0) checked once is remembered by that mapping, its address, size
  // and structure, so later opens cost little; any other blob is checked
  // every time. On failure the last error is ERROR_BAD_EXE_FORMAT and the
  // object stays empty. The bytes must stay valid while this object is used.
  [[nodiscard]] bool Open(const unsigned char* data, size_t size, uint64_t mapping = 0);

  bool IsOpen() const { return m_data != nullptr; }
  LANGID Language() const;

  // The data of a resource. The pointer stays valid as long as the blob.
  // Strings (RT_STRING, one entry per string id) are followed by a NUL
  // that their size does not count.
  bool Find(const ResourceKey& type, const ResourceKey& name, const unsigned char** data,
            DWORD* size) const;

  // The directory entry of a resource, as an opaque handle (HRSRC), and the
  // data of such a handle; EntryData refuses a pointer that is not an entry
  // of this blob.
  const unsigned char* FindEntry(const ResourceKey& type, const ResourceKey& name) const;
  bool EntryData(const void* entry, const unsigned char** data, DWORD* size) const;

  // The data of the resource whose bytes hold address; false when none does.
  bool DataContaining(const void* address, const unsigned char** data, DWORD* size) const;

 private:
  static bool CheckLayout(const unsigned char* data, size_t size);
  static uint32_t StructureChecksum(const unsigned char* data);
  static bool Check(const unsigned char* data, size_t size);
  int CompareKey(uint32_t stored, const ResourceKey& key) const;

  const unsigned char* m_data = nullptr;
  size_t m_size = 0;
};

}  // namespace platform
