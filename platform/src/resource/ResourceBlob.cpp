/*
 * Validates a resource blob, then looks up entries in it and hands out pointers into its bytes
 * without copying. Open runs the layout check first, because the structure checksum and the full
 * check use the header's ranges without testing them again. The blob's pointer is stored only once
 * the checks are passed, and until then the lookups fail. A lookup searches the sorted directory
 * by halves and turns the entry it finds into a pointer and a size. Successful full checks of
 * module mappings are remembered in one mutex-guarded record shared by all ResourceBlob objects.
 */
#include "resource/ResourceBlob.h"

#include "resource/ResourceFormat.h"

#include <mutex>

namespace platform {

namespace resformat {

uint32_t Checksum(const unsigned char* data, size_t length) {
  static const struct Table {
    uint32_t value[256];
    Table() {
      // Entry i is the CRC step for the byte i worked out bit by bit, so the loop below handles a
      // whole byte with one lookup.
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
          crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        value[i] = crc;
      }
    }
  } table;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i)
    crc = table.value[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace resformat

using namespace resformat;

namespace {

// Blobs of module mappings that passed the full check, by mapping, address,
// size and a checksum of their header, directory and name pool (recomputed
// at every open, which costs little): the program's blob and the language
// module are checked in full once, not at every string load. A module
// loaded again is a new mapping, checked in full even where the bytes of
// one checked before lay (a damaged module at a good one's address).
class CheckedBlobs {
 public:
  bool Contains(uint64_t mapping, const unsigned char* data, size_t size, uint32_t structure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Record& record : m_records) {
      if (record.mapping == mapping && record.data == data && record.size == size &&
          record.structure == structure)
        return true;
    }
    return false;
  }

  void Add(uint64_t mapping, const unsigned char* data, size_t size, uint32_t structure) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records[m_next] = {mapping, data, size, structure};
    // The slots form a ring: the 17th record replaces the first, and a blob pushed out this way
    // simply gets the full check again at its next open.
    m_next = (m_next + 1) % kSlots;
  }

 private:
  struct Record {
    uint64_t mapping;
    const unsigned char* data;
    size_t size;
    uint32_t structure;
  };
  static constexpr size_t kSlots = 16;
  std::mutex m_mutex;
  Record m_records[kSlots] = {};
  size_t m_next = 0;
};

CheckedBlobs& Checked() {
  static CheckedBlobs checked;
  return checked;
}

bool RangeFits(uint64_t offset, uint64_t length, uint64_t size) {
  // Subtracting after the first test can neither wrap nor overflow, as offset + length could. With
  // size 100 and offset 90, a length of 10 fits and 11 does not.
  return offset <= size && length <= size - offset;
}

const char16_t* PoolName(const unsigned char* data, uint32_t namesOffset, uint32_t key) {
  return reinterpret_cast<const char16_t*>(data + namesOffset + (key & ~kNamedKey));
}

// The pool ends with a NUL (checked before), so a name that starts inside
// it is terminated inside it; empty names are never written.
bool KeyIsSound(const unsigned char* data, uint32_t namesOffset, uint32_t namesSize,
                uint32_t key) {
  // A numeric key must not have stray bits between the id and the kNamedKey bit.
  if (!(key & kNamedKey))
    return key <= kMaxNumericId;
  uint32_t offset = key & ~kNamedKey;
  return offset % 2 == 0 && offset < namesSize && ReadU16(data + namesOffset + offset) != 0;
}

int CompareStoredKeys(const unsigned char* data, uint32_t namesOffset, uint32_t a, uint32_t b) {
  bool aNamed = (a & kNamedKey) != 0;
  bool bNamed = (b & kNamedKey) != 0;
  // Numeric keys sort before named ones. CompareKey must keep this same order, or the binary
  // search would miss entries.
  if (aNamed != bNamed)
    return aNamed ? 1 : -1;
  if (!aNamed)
    return a < b ? -1 : (a > b ? 1 : 0);
  const char16_t* x = PoolName(data, namesOffset, a);
  const char16_t* y = PoolName(data, namesOffset, b);
  for (;; ++x, ++y) {
    if (*x != *y)
      return *x < *y ? -1 : 1;
    if (*x == 0)
      return 0;
  }
}

}  // namespace

ResourceKey::ResourceKey(LPCWSTR key) {
  uintptr_t raw = reinterpret_cast<uintptr_t>(key);
  // A pointer value up to 0xFFFF is the id itself and must not be dereferenced; null therefore
  // becomes the valid id 0.
  if (raw <= 0xFFFF) {
    m_id = static_cast<uint32_t>(raw);
    m_valid = true;
    return;
  }
  if (key[0] != u'#') {
    // Only the pointer is kept, so the caller's string must outlive the key. An empty string
    // counts as named but invalid.
    m_name = key;
    m_valid = key[0] != 0;
    return;
  }
  uint32_t id = 0;
  const WCHAR* digit = key + 1;
  // Stopping once id passes the limit keeps it from overflowing: "#70000" ends at 70000 and is
  // refused below, as are "#" with no digit and "#12a" with a character left over.
  for (; *digit >= u'0' && *digit <= u'9' && id <= kMaxNumericId; ++digit)
    id = id * 10 + (*digit - u'0');
  m_id = id;
  m_valid = digit != key + 1 && *digit == 0 && id <= kMaxNumericId;
}

bool ResourceBlob::CheckLayout(const unsigned char* data, size_t size) {
  if (!data || size < kHeaderSize || ReadU32(data + kMagicAt) != kMagic ||
      ReadU16(data + kVersionAt) != kVersion || ReadU32(data + kTotalSizeAt) != size)
    return false;
  uint32_t count = ReadU32(data + kEntryCountAt);
  uint32_t entries = ReadU32(data + kEntriesOffsetAt);
  uint32_t namesOffset = ReadU32(data + kNamesOffsetAt);
  uint32_t namesSize = ReadU32(data + kNamesSizeAt);
  // The product is taken in 64 bits: 0x10000000 entries of 16 bytes would wrap to 0 in 32 bits and
  // seem to fit.
  if (entries < kHeaderSize || !RangeFits(entries, uint64_t(count) * kEntrySize, size))
    return false;
  if (!RangeFits(namesOffset, namesSize, size) || namesSize % 2 != 0 || namesOffset % 2 != 0)
    return false;
  // This final NUL is what stops the name comparisons, which walk the pool without a length.
  return namesSize == 0 || ReadU16(data + namesOffset + namesSize - 2) == 0;
}

// Called after CheckLayout: the header's ranges lie inside the blob.
uint32_t ResourceBlob::StructureChecksum(const unsigned char* data) {
  uint32_t entries = ReadU32(data + kEntriesOffsetAt);
  uint32_t count = ReadU32(data + kEntryCountAt);
  uint32_t header = Checksum(data, kHeaderSize);
  uint32_t directory = Checksum(data + entries, size_t(count) * kEntrySize);
  uint32_t names = Checksum(data + ReadU32(data + kNamesOffsetAt), ReadU32(data + kNamesSizeAt));
  return header ^ (directory * 31u) ^ (names * 1009u);
}

bool ResourceBlob::Check(const unsigned char* data, size_t size) {
  uint32_t count = ReadU32(data + kEntryCountAt);
  uint32_t entries = ReadU32(data + kEntriesOffsetAt);
  uint32_t namesOffset = ReadU32(data + kNamesOffsetAt);
  uint32_t namesSize = ReadU32(data + kNamesSizeAt);
  // The sum starts after the header because the stored checksum lies within the header and cannot
  // cover itself.
  if (Checksum(data + kHeaderSize, size - kHeaderSize) != ReadU32(data + kChecksumAt))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = data + entries + size_t(i) * kEntrySize;
    uint32_t type = ReadU32(entry + kEntryTypeAt);
    uint32_t name = ReadU32(entry + kEntryNameAt);
    uint32_t offset = ReadU32(entry + kEntryDataAt);
    uint32_t length = ReadU32(entry + kEntrySizeAt);
    if (!KeyIsSound(data, namesOffset, namesSize, type) ||
        !KeyIsSound(data, namesOffset, namesSize, name))
      return false;
    if (offset % kDataAlignment != 0 || !RangeFits(offset, length, size))
      return false;
    // A string needs room for the NUL beyond its counted size: at offset 40 with length 10, the
    // NUL takes bytes 50 and 51, so the blob must be at least 52 bytes long.
    if (type == kTypeString &&
        (length % 2 != 0 || !RangeFits(offset, uint64_t(length) + 2, size) ||
         ReadU16(data + offset + length) != 0))
      return false;
    if (i == 0)
      continue;
    const unsigned char* previous = entry - kEntrySize;
    // Comparing names is in bounds here: this entry's keys were checked above and the previous
    // entry's in the last round.
    int byType = CompareStoredKeys(data, namesOffset, ReadU32(previous + kEntryTypeAt), type);
    int byName = CompareStoredKeys(data, namesOffset, ReadU32(previous + kEntryNameAt), name);
    // Equal type and name is refused too, so a key pair identifies at most one entry.
    if (byType > 0 || (byType == 0 && byName >= 0))
      return false;
  }
  return true;
}

bool ResourceBlob::Open(const unsigned char* data, size_t size, uint64_t mapping) {
  // Cleared first, so a failed reopen leaves the object empty instead of pointing at the earlier
  // blob.
  m_data = nullptr;
  m_size = 0;
  if (!CheckLayout(data, size)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return false;
  }
  const uint32_t structure = StructureChecksum(data);
  // Mapping 0 identifies no loading, so it is neither looked up nor added, and the empty slots,
  // whose mapping is 0, can't match.
  const bool remembered = mapping != 0 && Checked().Contains(mapping, data, size, structure);
  if (!remembered) {
    if (!Check(data, size)) {
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return false;
    }
    if (mapping != 0)
      Checked().Add(mapping, data, size, structure);
  }
  m_data = data;
  m_size = size;
  return true;
}

LANGID ResourceBlob::Language() const {
  return m_data ? ReadU16(m_data + kLanguageAt) : 0;
}

int ResourceBlob::CompareKey(uint32_t stored, const ResourceKey& key) const {
  bool storedNamed = (stored & kNamedKey) != 0;
  if (storedNamed != key.IsNamed())
    return storedNamed ? 1 : -1;
  if (!storedNamed)
    return stored < key.Id() ? -1 : (stored > key.Id() ? 1 : 0);
  const char16_t* x = PoolName(m_data, ReadU32(m_data + kNamesOffsetAt), stored);
  const WCHAR* y = key.Name();
  for (;; ++x, ++y) {
    // Only the caller's name is folded; the stored one is expected in upper case already and is
    // compared as it stands.
    char16_t folded = FoldNameChar(*y);
    if (*x != folded)
      return *x < folded ? -1 : 1;
    if (*x == 0)
      return 0;
  }
}

const unsigned char* ResourceBlob::FindEntry(const ResourceKey& type,
                                             const ResourceKey& name) const {
  if (!m_data || !type.IsValid() || !name.IsValid())
    return nullptr;
  const unsigned char* entries = m_data + ReadU32(m_data + kEntriesOffsetAt);
  uint32_t low = 0;
  uint32_t high = ReadU32(m_data + kEntryCountAt);
  // The entry, if present, lies in [low, high). With 5 entries and the match at index 3, middle
  // goes 2, 4, 3.
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    const unsigned char* entry = entries + size_t(middle) * kEntrySize;
    int order = CompareKey(ReadU32(entry + kEntryTypeAt), type);
    // The name decides only within equal types, matching the order that Check enforces.
    if (order == 0)
      order = CompareKey(ReadU32(entry + kEntryNameAt), name);
    if (order == 0)
      return entry;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return nullptr;
}

bool ResourceBlob::EntryData(const void* entry, const unsigned char** data, DWORD* size) const {
  if (!m_data || !entry)
    return false;
  // Compared as addresses: the handle may come from any other module.
  uintptr_t entries = reinterpret_cast<uintptr_t>(m_data) + ReadU32(m_data + kEntriesOffsetAt);
  uintptr_t address = reinterpret_cast<uintptr_t>(entry);
  uintptr_t count = ReadU32(m_data + kEntryCountAt);
  // The address must fall on the start of an entry: one 24 bytes into the directory leaves a
  // remainder of 8 and is refused.
  if (address < entries || address >= entries + count * kEntrySize ||
      (address - entries) % kEntrySize != 0)
    return false;
  const unsigned char* at = m_data + (address - reinterpret_cast<uintptr_t>(m_data));
  *data = m_data + ReadU32(at + kEntryDataAt);
  *size = ReadU32(at + kEntrySizeAt);
  return true;
}

bool ResourceBlob::Find(const ResourceKey& type, const ResourceKey& name,
                        const unsigned char** data, DWORD* size) const {
  // A failed search gives a null entry, which EntryData turns into false, leaving data and size
  // unset.
  return EntryData(FindEntry(type, name), data, size);
}

bool ResourceBlob::DataContaining(const void* address, const unsigned char** data, DWORD* size) const {
  if (!m_data)
    return false;
  const unsigned char* at = static_cast<const unsigned char*>(address);
  if (at < m_data || at >= m_data + m_size)
    return false;
  size_t offset = static_cast<size_t>(at - m_data);
  const unsigned char* entries = m_data + ReadU32(m_data + kEntriesOffsetAt);
  uint32_t count = ReadU32(m_data + kEntryCountAt);
  // A linear scan, because the directory is sorted by key and not by data offset.
  for (uint32_t i = 0; i < count; ++i) {
    const unsigned char* entry = entries + size_t(i) * kEntrySize;
    uint32_t start = ReadU32(entry + kEntryDataAt);
    uint32_t length = ReadU32(entry + kEntrySizeAt);
    // Testing start first keeps the unsigned subtraction from wrapping. Data at 64 with length 8
    // holds offsets 64 to 71; an empty resource holds none, and a string's closing NUL is outside
    // its range.
    if (offset >= start && offset - start < length) {
      *data = m_data + start;
      *size = length;
      return true;
    }
  }
  return false;
}

}  // namespace platform
