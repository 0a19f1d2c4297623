// The Recycle Bin's index file.

#include "filemanager/recycle/RecycleBinStore.h"

#include "filemanager/recycle/RecycleBin.h"
#include "foundation/ByteOrder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/StorageCards.h"

#include <cstring>
#include <new>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "paths are stored as the host's UTF-16");

namespace {

constexpr DWORD kBufferBytes = 32768;

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

BOOL MakeSuffixedBinName(const WCHAR* name, int suffix, WCHAR* out) {
  const WCHAR* dot = wcsrchr(name, u'.');
  size_t stem = dot && dot != name ? static_cast<size_t>(dot - name) : wcslen(name);
  WCHAR tail[16];
  wsprintfW(tail, u" (%d)", suffix);
  size_t length = wcslen(name) + wcslen(tail);
  if (length >= MAX_PATH)
    return FALSE;
  wcsncpy(out, name, stem);
  out[stem] = 0;
  wcscat(out, tail);
  wcscat(out, name + stem);
  return TRUE;
}

// "~Recycle.bad" or "~Recycle (N).bad".
BOOL IsDamagedIndexName(const WCHAR* name) {
  if (_wcsicmp(name, kRecycleDamagedName) == 0)
    return TRUE;
  const WCHAR* dot = wcsrchr(kRecycleDamagedName, u'.');
  const size_t stem = static_cast<size_t>(dot - kRecycleDamagedName);
  if (_wcsnicmp(name, kRecycleDamagedName, stem) != 0 || name[stem] != u' ' || name[stem + 1] != u'(')
    return FALSE;
  const WCHAR* digit = name + stem + 2;
  const WCHAR* end = digit;
  while (*end >= u'0' && *end <= u'9')
    ++end;
  return end != digit && *end == u')' && _wcsicmp(end + 1, dot) == 0;
}

BOOL IsRecycleIndexFile(const WCHAR* name) {
  return _wcsicmp(name, kRecycleIndexName) == 0 || _wcsicmp(name, kRecycleRewriteName) == 0 ||
         IsDamagedIndexName(name);
}

DWORD RecycleNameHash(const WCHAR* name) {
  WCHAR lower[MAX_PATH];
  wcsncpy(lower, name, MAX_PATH - 1);
  lower[MAX_PATH - 1] = 0;
  _wcslwr(lower);
  return Crc32(lower, static_cast<DWORD>(wcslen(lower) * sizeof(WCHAR)), 0);
}

BOOL GetRecycleBinFolder(const WCHAR* path, WCHAR* binFolder) {
  binFolder[0] = 0;
  if (!path || path[0] != u'\\')
    return FALSE;
  // A card itself lies in the device's root: only what is inside it is on it.
  WCHAR card[MAX_PATH];
  if (wcschr(path + 1, u'\\') && GetCardFolderOf(path, card))
    return JoinPathIfFits(binFolder, card, kRecycleFolderName);
  wsprintfW(binFolder, u"\\%s", kRecycleFolderName);
  return TRUE;
}

ULONGLONG RecycleLimit(const WCHAR* binFolder, DWORD percent) {
  ULARGE_INTEGER available;
  ULARGE_INTEGER total;
  ULARGE_INTEGER free;
  if (!GetDiskFreeSpaceExW(binFolder, &available, &total, &free))
    return 0;
  return total.QuadPart / 100 * percent + total.QuadPart % 100 * percent / 100;
}

RecycleBinStore::RecycleBinStore()
    : m_binFolder(),
      m_path(),
      m_file(INVALID_HANDLE_VALUE),
      m_mode(OpenMode::ReadOnly),
      m_count(0),
      m_capacity(0),
      m_total(0),
      m_dirty(FALSE),
      m_flushError(0),
      m_measured(FALSE),
      m_claimsChecked(FALSE),
      m_entries(nullptr),
      m_entryRoom(0),
      m_paths(nullptr),
      m_pathBytes(0),
      m_pathRoom(0),
      m_buffer(nullptr) {}

BOOL RecycleBinStore::Open(const WCHAR* binFolder, OpenMode mode) {
  Close();
  m_mode = mode;
  // Room for "\~Recycle.trb2".
  if (!binFolder || wcslen(binFolder) + 1 + wcslen(kRecycleRewriteName) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  wcscpy(m_binFolder, binFolder);
  wsprintfW(m_path, u"%s\\%s", binFolder, kRecycleIndexName);
  if (!OpenFile(mode) && !(IsMissing(GetLastError()) && SettleWholeRewrite() && OpenFile(mode))) {
    DWORD error = GetLastError();
    return mode == OpenMode::Create && IsMissing(error) && CreateNew();
  }
  const IndexState state = ReadIndex();
  if (state == IndexState::Good) {
    DropStaleRewrite();
    return TRUE;
  }
  // A read that failed proves nothing about the content: the index stays.
  const DWORD error = GetLastError();
  Close();
  if (state == IndexState::Unreadable || mode != OpenMode::Create) {
    SetLastError(error);
    return FALSE;
  }
  return KeepDamagedIndex() && CreateNew();
}

// A rewrite found beside the index was cut off before it replaced the
// index (a process killed meanwhile): the index is what holds. Only a store
// that may change the index, and so holds it alone, takes it away.
void RecycleBinStore::DropStaleRewrite() {
  WCHAR rewritePath[MAX_PATH + 1];
  wsprintfW(rewritePath, u"%s2", m_path);
  const DWORD attributes = GetFileAttributesW(rewritePath);
  if (m_mode == OpenMode::ReadOnly || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  DeleteFileW(rewritePath);
}

// Without an index, a rewrite that reads whole is the newest index: it
// takes the index's place, as it was about to. One that does not read
// whole stays as it is; nothing is made of it.
BOOL RecycleBinStore::SettleWholeRewrite() {
  if (m_mode == OpenMode::ReadOnly)
    return FALSE;
  WCHAR rewritePath[MAX_PATH + 1];
  wsprintfW(rewritePath, u"%s2", m_path);
  m_file = CreateFileW(rewritePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const IndexState state = ReadIndex();
  CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
  DropTable();
  if (state != IndexState::Good || !MoveFileW(rewritePath, m_path)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

void RecycleBinStore::Close() {
  if (m_file != INVALID_HANDLE_VALUE) {
    if (m_dirty)
      FlushFileBuffers(m_file);
    CloseHandle(m_file);
  }
  m_file = INVALID_HANDLE_VALUE;
  m_dirty = FALSE;
  m_flushError = 0;
  m_measured = FALSE;
  m_claimsChecked = FALSE;
  DropTable();
  delete[] m_buffer;
  m_buffer = nullptr;
}

void RecycleBinStore::DropTable() {
  delete[] m_entries;
  m_entries = nullptr;
  m_entryRoom = 0;
  delete[] m_paths;
  m_paths = nullptr;
  m_pathBytes = 0;
  m_pathRoom = 0;
  m_count = 0;
  m_capacity = 0;
  m_total = 0;
}

BOOL RecycleBinStore::OpenFile(OpenMode mode) {
  BOOL readOnly = mode == OpenMode::ReadOnly;
  m_file = CreateFileW(m_path, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, readOnly ? FILE_SHARE_READ : 0,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_file != INVALID_HANDLE_VALUE;
}

// A new index: the header and 256 empty slots. What could not be made is
// removed again, with the bin folder when that is left empty.
BOOL RecycleBinStore::CreateNew() {
  m_file = CreateFileW(m_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (m_file == INVALID_HANDLE_VALUE)
    return FALSE;
  if (WriteHeader(m_file, 0, kRecycleSlotStep, 0) && WriteZeroSlots(m_file, 0, kRecycleSlotStep) &&
      FlushFileBuffers(m_file)) {
    m_capacity = kRecycleSlotStep;
    return TRUE;
  }
  DWORD error = GetLastError();
  Close();
  DeleteFileW(m_path);
  RemoveDirectoryW(m_binFolder);
  SetLastError(error);
  return FALSE;
}

// The damaged index stays beside the new one, for whoever wants the
// origins of the files it still describes; one set aside earlier is never
// replaced.
BOOL RecycleBinStore::KeepDamagedIndex() {
  for (int suffix = kFirstBinSuffix - 1; suffix <= kLastBinSuffix; ++suffix) {
    WCHAR name[MAX_PATH];
    WCHAR damaged[MAX_PATH];
    if (suffix < kFirstBinSuffix)
      wcscpy(name, kRecycleDamagedName);
    else
      MakeSuffixedBinName(kRecycleDamagedName, suffix, name);
    if (!JoinPathIfFits(damaged, m_binFolder, name))
      return FALSE;
    if (GetFileAttributesW(damaged) != INVALID_FILE_ATTRIBUTES)
      continue;
    if (GetLastError() != ERROR_FILE_NOT_FOUND)
      return FALSE;  // whether the name is free cannot be told
    return MoveFileW(m_path, damaged);
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return FALSE;
}

BOOL RecycleBinStore::ReadAt(DWORD offset, void* data, DWORD bytes) const {
  DWORD done = 0;
  if (SetFilePointer(m_file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !ReadFile(m_file, data, bytes, &done, nullptr))
    return FALSE;
  if (done != bytes) {
    SetLastError(ERROR_READ_FAULT);  // shorter than the size just read: the storage is not to be trusted
    return FALSE;
  }
  return TRUE;
}

BOOL RecycleBinStore::WriteAt(HANDLE file, DWORD offset, const void* data, DWORD bytes) {
  DWORD done = 0;
  if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    return FALSE;
  if (!WriteFile(file, data, bytes, &done, nullptr))
    return FALSE;
  if (done != bytes) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

BOOL RecycleBinStore::WriteHeader(HANDLE file, DWORD count, DWORD capacity, DWORD total) {
  BYTE header[kRecycleHeaderBytes];
  PutLe32(header, kRecycleIndexMagic);
  PutLe32(header + 4, count);
  PutLe32(header + 8, capacity);
  PutLe32(header + 12, total);
  return WriteAt(file, 0, header, sizeof header);
}

void RecycleBinStore::PackEntry(BYTE* bytes, const Entry& entry, DWORD offset) {
  PutLe32(bytes, entry.hash);
  PutLe32(bytes + 4, entry.size);
  PutLe32(bytes + 8, offset);
}

BOOL RecycleBinStore::WriteEntry(HANDLE file, DWORD slot, const Entry& entry, DWORD offset) {
  BYTE bytes[kRecycleEntryBytes];
  PackEntry(bytes, entry, offset);
  return WriteAt(file, kRecycleHeaderBytes + slot * kRecycleEntryBytes, bytes, sizeof bytes);
}

// A rewrite's table goes out in pieces of the transfer buffer, not entry
// by entry. The offsets move by delta (modulo 2^32: a move down too).
BOOL RecycleBinStore::WriteEntries(HANDLE file, DWORD firstSlot, const Entry* entries, DWORD count, DWORD delta) {
  if (!EnsureBuffer())
    return FALSE;
  constexpr DWORD kEntriesPerPiece = kBufferBytes / kRecycleEntryBytes;
  for (DWORD done = 0; done < count;) {
    const DWORD piece = count - done < kEntriesPerPiece ? count - done : kEntriesPerPiece;
    for (DWORD i = 0; i < piece; ++i)
      PackEntry(m_buffer + i * kRecycleEntryBytes, entries[done + i], entries[done + i].offset + delta);
    if (!WriteAt(file, kRecycleHeaderBytes + (firstSlot + done) * kRecycleEntryBytes, m_buffer,
                 piece * kRecycleEntryBytes))
      return FALSE;
    done += piece;
  }
  return TRUE;
}

BOOL RecycleBinStore::WriteZeroSlots(HANDLE file, DWORD firstSlot, DWORD capacity) {
  if (!EnsureBuffer())
    return FALSE;
  memset(m_buffer, 0, kBufferBytes);
  DWORD offset = kRecycleHeaderBytes + firstSlot * kRecycleEntryBytes;
  DWORD end = kRecycleHeaderBytes + capacity * kRecycleEntryBytes;
  while (offset < end) {
    DWORD piece = end - offset < kBufferBytes ? end - offset : kBufferBytes;
    if (!WriteAt(file, offset, m_buffer, piece))
      return FALSE;
    offset += piece;
  }
  return TRUE;
}

BOOL RecycleBinStore::EnsureBuffer() {
  if (!m_buffer)
    m_buffer = new (std::nothrow) BYTE[kBufferBytes];
  if (!m_buffer)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return m_buffer != nullptr;
}

// Reads the table and checks everything a later operation relies on: the
// table lies inside the file, every path lies in the path area, after the
// one before it, and ends within MAX_PATH characters. The header's total
// is recounted from the entries.
RecycleBinStore::IndexState RecycleBinStore::ReadIndex() {
  DropTable();
  DWORD high = 0;
  SetLastError(NO_ERROR);
  DWORD fileSize = GetFileSize(m_file, &high);
  if (fileSize == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
    return IndexState::Unreadable;
  BYTE header[kRecycleHeaderBytes];
  if (high || fileSize < kRecycleHeaderBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return IndexState::Damaged;
  }
  if (!ReadAt(0, header, sizeof header))
    return IndexState::Unreadable;
  DWORD count = GetLe32(header + 4);
  DWORD capacity = GetLe32(header + 8);
  ULONGLONG tableEnd = kRecycleHeaderBytes + static_cast<ULONGLONG>(capacity) * kRecycleEntryBytes;
  if (GetLe32(header) != kRecycleIndexMagic || count > capacity || tableEnd > fileSize) {
    SetLastError(ERROR_INVALID_DATA);
    return IndexState::Damaged;
  }
  m_capacity = capacity;
  m_count = count;
  const IndexState state = ReadEntries(fileSize);
  if (state != IndexState::Good)
    DropTable();
  return state;
}

// The paths are read in one piece and kept: look-ups then read no file.
RecycleBinStore::IndexState RecycleBinStore::ReadEntries(DWORD fileSize) {
  DWORD areaStart = PathAreaStart();
  m_pathBytes = fileSize - areaStart;
  if (!m_count)
    m_pathBytes = 0;
  if (m_pathBytes > kMaxPathAreaBytes) {
    SetLastError(ERROR_INVALID_DATA);
    return IndexState::Damaged;
  }
  m_entryRoom = m_count ? m_count : 1;
  m_pathRoom = m_pathBytes ? m_pathBytes : 1;
  m_entries = new (std::nothrow) Entry[m_entryRoom];
  m_paths = new (std::nothrow) BYTE[m_pathRoom];
  BYTE* table = new (std::nothrow) BYTE[m_count ? m_count * kRecycleEntryBytes : 1];
  if (!m_entries || !m_paths || !table) {
    delete[] table;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return IndexState::Unreadable;
  }
  if (!ReadAt(kRecycleHeaderBytes, table, m_count * kRecycleEntryBytes) || !ReadAt(areaStart, m_paths, m_pathBytes)) {
    delete[] table;
    return IndexState::Unreadable;
  }
  BOOL ok = TRUE;
  DWORD nextFree = areaStart;
  for (DWORD i = 0; ok && i < m_count; ++i) {
    Entry& entry = m_entries[i];
    entry.hash = GetLe32(table + i * kRecycleEntryBytes);
    entry.size = GetLe32(table + i * kRecycleEntryBytes + 4);
    entry.offset = GetLe32(table + i * kRecycleEntryBytes + 8);
    ok = entry.offset >= nextFree && entry.offset < fileSize;
    DWORD at = entry.offset - areaStart;
    DWORD chars = 0;
    while (ok && chars < MAX_PATH && at + chars * 2 + 1 < m_pathBytes && PathCharAt(at, chars))
      ++chars;
    ok = ok && chars < MAX_PATH && at + chars * 2 + 1 < m_pathBytes;
    entry.pathChars = chars;
    nextFree = entry.offset + (chars + 1) * sizeof(WCHAR);
    m_total += entry.size;
  }
  delete[] table;
  if (ok)
    return IndexState::Good;
  SetLastError(ERROR_INVALID_DATA);
  return IndexState::Damaged;
}

WCHAR RecycleBinStore::PathCharAt(DWORD at, DWORD index) const {
  const BYTE* bytes = m_paths + at + index * 2;
  return static_cast<WCHAR>(bytes[0] | bytes[1] << 8);
}

DWORD RecycleBinStore::PathAreaEnd() const {
  if (!m_count)
    return PathAreaStart();
  const Entry& last = m_entries[m_count - 1];
  return last.offset + (last.pathChars + 1) * sizeof(WCHAR);
}

DWORD RecycleBinStore::GetEntry(int index, WCHAR* origin, int length) const {
  if (origin && length > 0)
    origin[0] = 0;
  if (!IsOpen() || index < 0 || static_cast<DWORD>(index) >= m_count)
    return 0;
  const Entry& entry = m_entries[index];
  if (origin && length > 0) {
    DWORD at = entry.offset - PathAreaStart();
    DWORD chars = entry.pathChars < static_cast<DWORD>(length) - 1 ? entry.pathChars : length - 1;
    for (DWORD i = 0; i < chars; ++i)
      origin[i] = PathCharAt(at, i);
    origin[chars] = 0;
  }
  return entry.size;
}

BOOL RecycleBinStore::GetBinName(int index, WCHAR* name) const {
  WCHAR origin[MAX_PATH];
  name[0] = 0;
  GetEntry(index, origin, MAX_PATH);
  if (!origin[0])
    return FALSE;
  DWORD hash = m_entries[index].hash;
  const WCHAR* originName = NamePartOrPath(origin);
  if (RecycleNameHash(originName) == hash) {
    wcscpy(name, originName);
    return TRUE;
  }
  for (int suffix = kFirstBinSuffix; suffix <= kLastBinSuffix; ++suffix) {
    if (MakeSuffixedBinName(originName, suffix, name) && RecycleNameHash(name) == hash)
      return TRUE;
  }
  name[0] = 0;
  return FALSE;
}

BOOL RecycleBinStore::EntryMatches(int index, const WCHAR* name) const {
  WCHAR binName[MAX_PATH];
  return GetBinName(index, binName) && _wcsicmp(binName, name) == 0;
}

int RecycleBinStore::Find(const WCHAR* name, WCHAR* origin, int length) const {
  if (origin && length > 0)
    origin[0] = 0;
  if (!IsOpen() || !name)
    return -1;
  DWORD hash = RecycleNameHash(name);
  for (int i = static_cast<int>(m_count) - 1; i >= 0; --i) {
    if (m_entries[i].hash == hash && EntryMatches(i, name)) {
      GetEntry(i, origin, length);
      return i;
    }
  }
  return -1;
}

BOOL RecycleBinStore::ReserveAppend(DWORD pathBytes) {
  if (m_count == m_entryRoom) {
    const DWORD room = m_entryRoom ? m_entryRoom * 2 : kRecycleSlotStep;
    Entry* entries = new (std::nothrow) Entry[room];
    if (!entries) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    for (DWORD i = 0; i < m_count; ++i)
      entries[i] = m_entries[i];
    delete[] m_entries;
    m_entries = entries;
    m_entryRoom = room;
  }
  const DWORD needed = PathAreaEnd() - PathAreaStart() + pathBytes;
  if (needed > m_pathRoom) {
    DWORD room = m_pathRoom ? m_pathRoom : 4096;
    while (room < needed)
      room *= 2;
    BYTE* paths = new (std::nothrow) BYTE[room];
    if (!paths) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    if (m_pathBytes)
      memcpy(paths, m_paths, m_pathBytes);
    delete[] m_paths;
    m_paths = paths;
    m_pathRoom = room;
  }
  return TRUE;
}

BOOL RecycleBinStore::Add(DWORD size, const WCHAR* originPath, const WCHAR* binName) {
  if (!IsOpen() || m_mode == OpenMode::ReadOnly || !originPath)
    return FALSE;
  DWORD chars = static_cast<DWORD>(wcslen(originPath));
  if (chars >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  if (m_count == m_capacity && !Grow())
    return FALSE;
  const DWORD pathBytes = (chars + 1) * sizeof(WCHAR);
  if (!ReserveAppend(pathBytes))
    return FALSE;
  Entry entry;
  entry.hash = RecycleNameHash(binName ? binName : NamePartOrPath(originPath));
  entry.size = size;
  entry.offset = PathAreaEnd();
  entry.pathChars = chars;
  // The header comes last: until it counts the entry, the index is the old one.
  m_dirty = TRUE;
  if (!WriteAt(m_file, entry.offset, originPath, pathBytes) || !WriteEntry(m_file, m_count, entry, entry.offset) ||
      !WriteHeader(m_file, m_count + 1, m_capacity, static_cast<DWORD>(m_total + size)))
    return FALSE;
  const DWORD at = entry.offset - PathAreaStart();
  memcpy(m_paths + at, originPath, pathBytes);
  if (at + pathBytes > m_pathBytes)
    m_pathBytes = at + pathBytes;
  m_entries[m_count++] = entry;
  m_total += size;
  return TRUE;
}

// The entry's path stays in the file past the last counted one, where the
// next append writes over it.
BOOL RecycleBinStore::DropLast() {
  if (!IsOpen() || m_mode == OpenMode::ReadOnly || !m_count)
    return FALSE;
  const Entry& last = m_entries[m_count - 1];
  m_dirty = TRUE;
  if (!WriteHeader(m_file, m_count - 1, m_capacity, static_cast<DWORD>(m_total - last.size)))
    return FALSE;
  m_total -= last.size;
  --m_count;
  return TRUE;
}

BOOL RecycleBinStore::Flush() {
  if (!IsOpen())
    return FALSE;
  if (m_dirty)
    FlushIndex();
  if (!m_flushError)
    return TRUE;
  SetLastError(m_flushError);
  return FALSE;
}

void RecycleBinStore::FlushIndex() {
  if (!FlushFileBuffers(m_file) && !m_flushError)
    m_flushError = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  m_dirty = FALSE;
}

HANDLE RecycleBinStore::CreateRewriteFile() {
  if (!EnsureBuffer())
    return INVALID_HANDLE_VALUE;
  wcscat(m_path, u"2");
  HANDLE rewrite =
      CreateFileW(m_path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  m_path[wcslen(m_path) - 1] = 0;
  return rewrite;
}

BOOL RecycleBinStore::CopyRange(HANDLE target, DWORD targetOffset, DWORD sourceOffset, DWORD bytes) {
  while (bytes) {
    DWORD piece = bytes < kBufferBytes ? bytes : kBufferBytes;
    if (!ReadAt(sourceOffset, m_buffer, piece) || !WriteAt(target, targetOffset, m_buffer, piece))
      return FALSE;
    sourceOffset += piece;
    targetOffset += piece;
    bytes -= piece;
  }
  return TRUE;
}

// The rewrite file takes the index's place in one step; whatever fails
// before leaves the index as it was, and the store reads it again.
BOOL RecycleBinStore::ReplaceIndex(HANDLE rewrite, BOOL written) {
  const BOOL measured = m_measured;
  WCHAR rewritePath[MAX_PATH + 1];
  wsprintfW(rewritePath, u"%s2", m_path);
  BOOL replaced = FALSE;
  if (rewrite != INVALID_HANDLE_VALUE) {
    BOOL complete = written && FlushFileBuffers(rewrite);
    CloseHandle(rewrite);
    if (complete) {
      // What was appended before is durable before the index is replaced.
      if (m_dirty)
        FlushIndex();
      CloseHandle(m_file);
      m_file = INVALID_HANDLE_VALUE;
      replaced = DeleteAndRenameFile(m_path, rewritePath);
    }
  }
  DWORD error = GetLastError();
  if (!replaced)
    DeleteFileW(rewritePath);
  if (m_file == INVALID_HANDLE_VALUE && (!OpenFile(m_mode) || ReadIndex() != IndexState::Good)) {
    if (m_file != INVALID_HANDLE_VALUE)
      CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DropTable();
    return FALSE;
  }
  // The rewrite carried every entry and size held in memory, and is durable.
  m_measured = replaced && measured;
  if (replaced)
    m_flushError = 0;
  SetLastError(error);
  return replaced;
}

BOOL RecycleBinStore::Grow() {
  DWORD capacity = m_capacity + kRecycleSlotStep;
  DWORD shift = kRecycleSlotStep * kRecycleEntryBytes;
  DWORD areaStart = PathAreaStart();
  DWORD areaBytes = PathAreaEnd() - areaStart;
  if (static_cast<ULONGLONG>(PathAreaEnd()) + shift + (MAX_PATH + 1) * sizeof(WCHAR) > 0x7FFFFFFF) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  HANDLE rewrite = CreateRewriteFile();
  const BOOL written = rewrite != INVALID_HANDLE_VALUE &&
                       WriteHeader(rewrite, m_count, capacity, static_cast<DWORD>(m_total)) &&
                       WriteEntries(rewrite, 0, m_entries, m_count, shift) &&
                       WriteZeroSlots(rewrite, m_count, capacity) &&
                       CopyRange(rewrite, areaStart + shift, areaStart, areaBytes);
  return ReplaceIndex(rewrite, written);
}

BOOL RecycleBinStore::Remove(int first, int last) {
  if (!IsOpen() || m_mode == OpenMode::ReadOnly || first < 0 || last < first ||
      static_cast<DWORD>(last) >= m_count)
    return FALSE;
  DWORD areaStart = PathAreaStart();
  DWORD areaEnd = PathAreaEnd();
  DWORD removedFrom = m_entries[first].offset;
  DWORD removedTo = static_cast<DWORD>(last) + 1 < m_count ? m_entries[last + 1].offset : areaEnd;
  DWORD removedBytes = removedTo - removedFrom;
  ULONGLONG removedSize = 0;
  for (int i = first; i <= last; ++i)
    removedSize += m_entries[i].size;

  HANDLE rewrite = CreateRewriteFile();
  DWORD count = m_count - static_cast<DWORD>(last - first + 1);
  const BOOL written =
      rewrite != INVALID_HANDLE_VALUE &&
      WriteHeader(rewrite, count, m_capacity, static_cast<DWORD>(m_total - removedSize)) &&
      WriteEntries(rewrite, 0, m_entries, static_cast<DWORD>(first), 0) &&
      WriteEntries(rewrite, static_cast<DWORD>(first), m_entries + last + 1, count - first, 0 - removedBytes) &&
      WriteZeroSlots(rewrite, count, m_capacity) && CopyRange(rewrite, areaStart, areaStart, removedFrom - areaStart) &&
      CopyRange(rewrite, removedFrom, removedTo, areaEnd - removedTo);
  return ReplaceIndex(rewrite, written);
}

BOOL RecycleBinStore::BinPathOf(int index, WCHAR* path) const {
  WCHAR name[MAX_PATH];
  return GetBinName(index, name) && JoinPathIfFits(path, m_binFolder, name);
}

// The size of the entry's file in the bin; FALSE when there is none.
BOOL RecycleBinStore::FileSizeOf(DWORD index, ULONGLONG* size) const {
  WCHAR path[MAX_PATH];
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!BinPathOf(static_cast<int>(index), path) || !GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return FALSE;
  *size = static_cast<ULONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return TRUE;
}

// An index written by anything (a card from another device, a crash) may
// claim any size; only the files tell what the bin holds.
void RecycleBinStore::MeasureEntries() {
  m_total = 0;
  for (DWORD i = 0; i < m_count; ++i) {
    ULONGLONG size = 0;
    m_entries[i].size = FileSizeOf(i, &size) ? (size > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<DWORD>(size)) : 0;
    m_total += m_entries[i].size;
  }
  m_measured = TRUE;
}

// Claims too small would let the bin grow past its limit unseen. A small
// bin is measured whole; a large one only when a sample of its entries,
// spread over the table, finds a file larger than its entry says.
BOOL RecycleBinStore::MayClaimTooLittle() {
  if (m_claimsChecked)
    return FALSE;
  m_claimsChecked = TRUE;
  if (m_count <= kAlwaysMeasuredEntries)
    return TRUE;
  for (DWORD sample = 0; sample < kSampledEntries; ++sample) {
    const DWORD i = static_cast<DWORD>(static_cast<ULONGLONG>(sample) * (m_count - 1) / (kSampledEntries - 1));
    ULONGLONG size = 0;
    if (FileSizeOf(i, &size) && size > m_entries[i].size)
      return TRUE;
  }
  return FALSE;
}

BOOL RecycleBinStore::Purge(DWORD percent) {
  return PurgeTo(RecycleLimit(m_binFolder, percent));
}

// Each purged entry's own file goes: the name it has in the bin, not the
// name of its origin, which a newer recycled file may carry. A file that
// stays (it cannot be deleted) keeps its entry and ends the purge.
BOOL RecycleBinStore::PurgeTo(ULONGLONG limit) {
  if (!IsOpen() || m_mode == OpenMode::ReadOnly)
    return FALSE;
  if (!m_measured && (m_total > limit || MayClaimTooLittle()))
    MeasureEntries();
  if (m_total <= limit)
    return TRUE;
  ULONGLONG total = m_total;
  DWORD purged = 0;
  while (purged < m_count && total > limit) {
    WCHAR path[MAX_PATH];
    if (BinPathOf(static_cast<int>(purged), path)) {
      SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
        break;
    }
    total -= m_entries[purged].size;
    ++purged;
  }
  return !purged || Remove(0, static_cast<int>(purged) - 1);
}
