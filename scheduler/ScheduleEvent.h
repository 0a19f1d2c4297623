// ScheduleEvent: a named, optionally repeating start time with a length and
// a configured action, kept by the ScheduleEventList and stored as one
// record of the schedule file (ScheduleFormat.h).
#pragma once

#include <windows.h>

// Repeat-mask bits of the weekdays; 0 = a one-shot event.
enum WeekdayBits : BYTE {
  kMonday = 1,
  kTuesday = 2,
  kWednesday = 4,
  kThursday = 8,
  kFriday = 16,
  kSaturday = 32,
  kSunday = 64,
};

class ScheduleEvent {
 public:
  static constexpr int kMaxNameChars = 259;
  static constexpr DWORD kDefaultLengthSeconds = 1800;
  // Parameter blocks are stored as one ParamItem, whose length is a u16.
  static constexpr DWORD kMaxParamsSize = 0xFFFF;

  // A new event: empty name, disabled, starting at the next whole minute
  // (local time), 1800 seconds long, one-shot, no action type, no
  // parameters.
  ScheduleEvent();
  virtual ~ScheduleEvent();
  ScheduleEvent(const ScheduleEvent&) = delete;
  ScheduleEvent& operator=(const ScheduleEvent&) = delete;

  // Copies every field and duplicates the parameter block; FALSE (this
  // event unchanged) when the copy cannot be allocated.
  [[nodiscard]] BOOL Assign(const ScheduleEvent& other);
  // Replaces the parameter block by a copy of size bytes (none for 0);
  // FALSE (block unchanged) when it is too large or cannot be allocated.
  [[nodiscard]] BOOL SetParams(const BYTE* data, DWORD size);
  // Copies at most kMaxNameChars characters of name.
  void SetName(const WCHAR* name);

  // The event's record. Two calls: with a null buffer only *size is set to
  // the record's bytes; with a buffer of *size bytes the record is written
  // and *size set to its bytes. FALSE for a buffer too small, a parameter
  // block too large to store or a start that is no valid time.
  BOOL Serialize(BYTE* buffer, DWORD* size) const;
  // Reads one record into this event and advances past it. FALSE for a
  // record that is cut short or has an item of the wrong length; the event
  // is then partly filled and the cursor undefined.
  BOOL Deserialize(const BYTE** cursor, DWORD* remaining);

  BOOL IsOneShot() const { return weekdays == 0; }

  WCHAR name[kMaxNameChars + 1];  // unique among the events, compared without case
  DWORD enabled;                  // non-zero: the event is armed
  SYSTEMTIME start;               // local; one-shot: date and time, repeating: time of day
  DWORD lengthSeconds;
  BYTE weekdays;  // WeekdayBits
  DWORD actionTypeId;
  BYTE* params;  // owned, or null
  DWORD paramsSize;
};
