// ScheduleFile: reads the schedule file into the scheduler's event list and
// writes the list back (layout: ScheduleFormat.h). An empty list deletes
// the file.
//
// Writing goes to "<path>.new", which replaces the file only once every
// record is written, so a failed save keeps the old schedule. A read that
// could not load every record keeps a copy of the file as "<path>.bak"
// before any save can drop those records, and says so on the error stack.
#pragma once

#include "scheduler/ScheduleEventList.h"

#include <windows.h>

class ScheduleFile {
 public:
  explicit ScheduleFile(ScheduleEventList* list)
      : m_list(list), m_buffer(nullptr), m_bufferSize(0), m_unreadable(FALSE), m_partUnkept(FALSE) {}
  virtual ~ScheduleFile();
  ScheduleFile(const ScheduleFile&) = delete;
  ScheduleFile& operator=(const ScheduleFile&) = delete;

  // Adds the file's events to the list. FALSE for a missing or empty file
  // (nothing pushed: there is no schedule yet) and for a damaged one (what
  // could be read is loaded; IDS_ERR_SCHEDULE_DAMAGED is pushed once the
  // copy is kept). Refused events keep the result TRUE but are reported
  // the same way.
  [[nodiscard]] BOOL Read(const WCHAR* path);
  // The last Read found the file but could not read it (IDS_ERR_OPEN_FILE
  // pushed): nothing of it is known, so it must neither be written over
  // nor stand for an empty schedule.
  BOOL IsUnreadable() const { return m_unreadable; }
  // The last Read loaded only part of the file and could not keep a copy
  // of it (IDS_ERR_SCHEDULE_SAVE pushed): a save would drop the rest.
  BOOL IsPartUnkept() const { return m_partUnkept; }
  // Copies the file to "<path>.bak" and tells it on the error stack, as
  // Read does after a partial load; TRUE when the copy was kept.
  BOOL KeepCopy(const WCHAR* path, const WCHAR* reason);
  // Writes every event of the list; FALSE with IDS_ERR_SCHEDULE_SAVE pushed
  // when any record or the replacement failed (the old file stays as it was).
  [[nodiscard]] BOOL Write(const WCHAR* path);

 private:
  BOOL EnsureBuffer(DWORD size);
  void FreeBuffer();
  BOOL WriteRecords(HANDLE file);
  void FailRead(const WCHAR* path, const WCHAR* step, DWORD error);

  ScheduleEventList* m_list;
  BYTE* m_buffer;
  DWORD m_bufferSize;
  BOOL m_unreadable;
  BOOL m_partUnkept;
};
