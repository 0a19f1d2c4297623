/*
 * Carries the scheduler's event list to and from disk. Write sends a header and one record per
 * event through a growing buffer into a side file, flushes and closes it, and only then swaps it
 * in for the old schedule. Read takes the file into memory in one go and leaves the decoding to
 * ParseSchedule, whose report decides whether KeepCopy runs. Read also leaves two flags that tell
 * the caller whether a later save would lose events.
 */
#include "scheduler/ScheduleFile.h"

#include "foundation/ErrorStack.h"
#include "foundation/GeneralHelpers.h"
#include "resources/resource.h"
#include "scheduler/ScheduleFormat.h"
#include "scheduler/ScheduleParser.h"

#include <cstdlib>
#include <cstring>

namespace {

const WCHAR kNewSuffix[] = u".new";
const WCHAR kCopySuffix[] = u".bak";

// path + suffix into out (MAX_PATH characters); FALSE when it does not fit.
BOOL WithSuffix(const WCHAR* path, const WCHAR* suffix, WCHAR* out) {
  // The >= keeps room for the terminating zero: 255 characters plus ".new" make 259 and fit, 256
  // make 260 and are refused.
  if (wcslen(path) + wcslen(suffix) >= MAX_PATH)
    return FALSE;
  wcscpy(out, path);
  wcscat(out, suffix);
  return TRUE;
}

BOOL WriteExactly(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

BOOL Exists(const WCHAR* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// The finished new file takes the place of the old one in one step.
BOOL ReplaceWith(const WCHAR* path, const WCHAR* newPath) {
  // MoveFileW fails when the target exists, while DeleteAndRenameFile needs a file to replace, so
  // the first save of a schedule takes the MoveFileW branch.
  return Exists(path) ? DeleteAndRenameFile(path, newPath) : MoveFileW(newPath, path);
}

BOOL IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

ScheduleFile::~ScheduleFile() {
  FreeBuffer();
}

void ScheduleFile::FreeBuffer() {
  free(m_buffer);
  m_buffer = nullptr;
  m_bufferSize = 0;
}

// The buffer grows in whole steps of kScheduleWriteStep bytes.
BOOL ScheduleFile::EnsureBuffer(DWORD size) {
  if (size <= m_bufferSize)
    return TRUE;
  // A size of 100 gives 32768 bytes, and 32768 gives 65536, since an exact multiple goes one step
  // further.
  const DWORD grown = (size / kScheduleWriteStep + 1) * kScheduleWriteStep;
  BYTE* buffer = static_cast<BYTE*>(malloc(grown));
  if (!buffer)
    return FALSE;
  // The old bytes are not carried over, as WriteRecords fills the buffer anew for each record.
  // Freeing only after malloc has succeeded leaves the old buffer in place on failure.
  FreeBuffer();
  m_buffer = buffer;
  m_bufferSize = grown;
  return TRUE;
}

BOOL ScheduleFile::WriteRecords(HANDLE file) {
  BYTE header[kScheduleHeaderBytes];
  std::memcpy(header, kScheduleMagic, sizeof kScheduleMagic);
  header[sizeof kScheduleMagic] = static_cast<BYTE>(m_list->Count());
  if (!WriteExactly(file, header, sizeof header))
    return FALSE;
  for (int i = 0; i < m_list->Count(); ++i) {
    const ScheduleEvent* event = m_list->EventAt(i);
    DWORD size = 0;
    // A null target asks only for the record's size; the second call gets the buffer's capacity
    // and gives back the number of bytes to write.
    if (!event->Serialize(nullptr, &size) || !EnsureBuffer(size))
      return FALSE;
    DWORD written = m_bufferSize;
    if (!event->Serialize(m_buffer, &written) || !WriteExactly(file, m_buffer, written))
      return FALSE;
  }
  return TRUE;
}

BOOL ScheduleFile::Write(const WCHAR* path) {
  if (!path || !m_list)
    return FALSE;
  if (m_list->Count() == 0) {
    // A file or folder that is not there counts as deleted, so saving an empty list twice succeeds
    // both times.
    if (DeleteFileW(path) || IsMissing(GetLastError()))
      return TRUE;
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_SAVE, u"delete %s (%d)", path,
                                static_cast<int>(GetLastError()));
    return FALSE;
  }
  WCHAR newPath[MAX_PATH];
  if (!WithSuffix(path, kNewSuffix, newPath)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_SAVE, u"path too long: %s", path);
    return FALSE;
  }
  HANDLE file = CreateFileW(newPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_SAVE, u"create %s (%d)", newPath,
                                static_cast<int>(GetLastError()));
    return FALSE;
  }
  BOOL written = WriteRecords(file) && FlushFileBuffers(file);
  // The error code is taken here because CloseHandle and later calls can overwrite it.
  DWORD error = written ? ERROR_SUCCESS : GetLastError();
  // CloseHandle stands first so that it runs even after a failed write. The file was opened
  // without sharing, so it must be closed before it can be renamed or deleted.
  written = CloseHandle(file) && written;
  FreeBuffer();
  if (written && !ReplaceWith(path, newPath)) {
    written = FALSE;
    error = GetLastError();
  }
  if (!written) {
    DeleteFileW(newPath);
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_SAVE, u"write %s (%d)", path,
                                static_cast<int>(error));
  }
  return written;
}

BOOL ScheduleFile::Read(const WCHAR* path) {
  // Cleared first so that the flags speak of this call only, also when it returns early.
  m_unreadable = FALSE;
  m_partUnkept = FALSE;
  if (!path || !m_list)
    return FALSE;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (!IsMissing(error))
      FailRead(path, u"open", error);
    return FALSE;
  }
  DWORD size = GetFileSize(file, nullptr);
  // An empty file returns FALSE with no error pushed and leaves IsUnreadable false, so the manager
  // takes it as a schedule without events.
  if (size == INVALID_FILE_SIZE || size == 0) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (size == INVALID_FILE_SIZE)
      FailRead(path, u"size", error);
    return FALSE;
  }
  // Bytes past the 32 longest records are never part of a record.
  if (size > kMaxScheduleFileBytes)
    size = kMaxScheduleFileBytes;
  BYTE* bytes = static_cast<BYTE*>(malloc(size));
  DWORD got = 0;
  const BOOL read = bytes && ReadFile(file, bytes, size, &got, nullptr);
  // When malloc fails, ReadFile is not called, so the code is supplied here.
  const DWORD error = read ? ERROR_SUCCESS : (bytes ? GetLastError() : ERROR_OUTOFMEMORY);
  CloseHandle(file);
  ScheduleParseReport report;
  const BOOL parsed = read && ParseSchedule(bytes, got, m_list, &report);
  free(bytes);
  if (!read) {
    FailRead(path, u"read", error);
    return FALSE;
  }
  // With one of five events refused, parsed is TRUE and yet a copy is tried, since the next save
  // would write only the four that were loaded.
  if (report.damaged || report.refused > 0)
    m_partUnkept = !KeepCopy(path, report.damaged ? u"damaged" : u"events refused");
  return parsed;
}

void ScheduleFile::FailRead(const WCHAR* path, const WCHAR* step, DWORD error) {
  m_unreadable = TRUE;
  TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_FILE, u"%s %s (%d)", step, path,
                              static_cast<int>(error));
}

// Keeps the file as it is before a save can drop what was not loaded. A
// copy that fails is told as a schedule that cannot be saved: the manager
// saves nothing over the file until a copy is kept.
BOOL ScheduleFile::KeepCopy(const WCHAR* path, const WCHAR* reason) {
  WCHAR copyPath[MAX_PATH];
  BOOL kept = CopyBesideWithoutReplacing(path, kCopySuffix, copyPath);
  if (kept)
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_DAMAGED, u"%s: %s, copy kept as %s", path,
                                reason, copyPath);
  else
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_SCHEDULE_SAVE, u"%s: %s, no copy could be kept (%d)",
                                path, reason, static_cast<int>(GetLastError()));
  return kept;
}
