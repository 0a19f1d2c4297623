/*
 * Owns an event's data and converts it to and from its record: a magic item, a name item, a fixed
 * block and, if there are parameters, one item holding them. The block announces the parameter
 * size, which tells the reader whether a fourth item follows. Writing and reading must therefore
 * keep the same item order and block offsets.
 */
#include "scheduler/ScheduleEvent.h"

#include "scheduler/ParamItem.h"
#include "scheduler/ScheduleFormat.h"
#include "scheduler/ScheduleTime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

WORD NameBytes(const WCHAR* name) {
  // Counts the terminator: a 4-character name takes 10 bytes, and the longest, 259 characters,
  // takes 520.
  return static_cast<WORD>((wcslen(name) + 1) * sizeof(WCHAR));
}

// FALSE for a start that is no valid time.
BOOL PutBlock(const ScheduleEvent& event, BYTE* block) {
  // Enabled and weekdays are written as single bytes but read back as 32-bit values, so the bytes
  // around them must be zero.
  std::memset(block, 0, kEventBlockBytes);
  block[kBlockEnabled] = event.enabled == 1 ? 1 : 0;
  FILETIME start;
  if (!SystemTimeToFileTime(&event.start, &start))
    return FALSE;
  PutLe32(block + kBlockStartLow, start.dwLowDateTime);
  PutLe32(block + kBlockStartHigh, start.dwHighDateTime);
  PutLe32(block + kBlockLength, event.lengthSeconds);
  block[kBlockWeekdays] = event.weekdays;
  PutLe32(block + kBlockActionType, event.actionTypeId);
  PutLe32(block + kBlockParamsSize, event.params ? event.paramsSize : 0);
  return TRUE;
}

// A start that a SYSTEMTIME cannot hold fails the record.
BOOL TakeBlock(const BYTE* block, ScheduleEvent* event) {
  LONGLONG start = static_cast<LONGLONG>(static_cast<ULONGLONG>(GetLe32(block + kBlockStartHigh)) << 32 |
                                         GetLe32(block + kBlockStartLow));
  LONGLONG check;
  // Converting to a SYSTEMTIME and back to ticks proves the start usable in both directions before
  // the other fields are taken.
  if (!LocalTimeOf(start, &event->start) || !LocalTicks(event->start, &check))
    return FALSE;
  event->enabled = GetLe32(block + kBlockEnabled) != 0 ? 1 : 0;
  event->lengthSeconds = GetLe32(block + kBlockLength);
  event->weekdays = static_cast<BYTE>(GetLe32(block + kBlockWeekdays));
  event->actionTypeId = GetLe32(block + kBlockActionType);
  // Only the announced size for now; Deserialize resets it until the matching block has been read.
  event->paramsSize = GetLe32(block + kBlockParamsSize);
  return TRUE;
}

// The name item: any length up to 520 bytes; a name without terminator ends
// at kMaxNameChars characters.
BOOL TakeName(const BYTE** cursor, DWORD* remaining, ScheduleEvent* event) {
  BYTE bytes[kMaxEventNameBytes];
  WORD length = 0;
  if (!GetParamItemUpTo(cursor, remaining, bytes, kMaxEventNameBytes, &length))
    return FALSE;
  WCHAR name[ScheduleEvent::kMaxNameChars + 1] = {};
  // Halving the length drops an odd last byte, so 7 bytes give 3 characters. The zeroed array is
  // one longer than the most copied, which guarantees a terminator.
  std::memcpy(name, bytes, std::min<size_t>(length / sizeof(WCHAR), ScheduleEvent::kMaxNameChars) * sizeof(WCHAR));
  event->SetName(name);
  return TRUE;
}

// The editor keeps whole minutes only: a new event that started now would
// be in the past once stored, and its defaults could never be saved.
SYSTEMTIME NextWholeMinute() {
  constexpr LONGLONG kTicksPerMinute = 60 * kTicksPerSecond;
  SYSTEMTIME time;
  GetLocalTime(&time);
  LONGLONG ticks;
  if (LocalTicks(time, &ticks))
    LocalTimeOf((ticks / kTicksPerMinute + 1) * kTicksPerMinute, &time);
  return time;
}

}  // namespace

ScheduleEvent::ScheduleEvent()
    : name{},
      enabled(0),
      lengthSeconds(kDefaultLengthSeconds),
      weekdays(0),
      actionTypeId(0),
      params(nullptr),
      paramsSize(0) {
  start = NextWholeMinute();
}

ScheduleEvent::~ScheduleEvent() {
  free(params);
}

BOOL ScheduleEvent::SetParams(const BYTE* data, DWORD size) {
  BYTE* copy = nullptr;
  if (size > 0) {
    if (size > kMaxParamsSize || !data || !(copy = static_cast<BYTE*>(malloc(size))))
      return FALSE;
    std::memcpy(copy, data, size);
  }
  // Freed only once the copy exists, so a failure keeps the old block and data may point into it.
  free(params);
  params = copy;
  paramsSize = size;
  return TRUE;
}

BOOL ScheduleEvent::Assign(const ScheduleEvent& other) {
  if (&other == this)
    return TRUE;
  // The one step that can fail comes first; the plain fields are touched only after it succeeds.
  if (!SetParams(other.params, other.params ? other.paramsSize : 0))
    return FALSE;
  std::memcpy(name, other.name, sizeof name);
  enabled = other.enabled;
  start = other.start;
  lengthSeconds = other.lengthSeconds;
  weekdays = other.weekdays;
  actionTypeId = other.actionTypeId;
  return TRUE;
}

void ScheduleEvent::SetName(const WCHAR* text) {
  wcsncpy(name, text ? text : u"", kMaxNameChars);
  // wcsncpy writes no terminator when the text fills all 259 characters.
  name[kMaxNameChars] = 0;
}

BOOL ScheduleEvent::Serialize(BYTE* buffer, DWORD* size) const {
  if (!size)
    return FALSE;
  const bool hasParams = params && paramsSize > 0;
  if (hasParams && paramsSize > kMaxParamsSize)
    return FALSE;
  BYTE block[kEventBlockBytes];
  if (!PutBlock(*this, block))
    return FALSE;
  BYTE* cursor = buffer;
  // Without a buffer, remaining starts at 0 and counts the bytes needed; with one, it counts down
  // the space left. A 200-byte buffer with 60 left over thus reports 140.
  DWORD remaining = buffer ? *size : 0;
  BOOL written = PutParamItem(&cursor, &remaining, kEventMagic, sizeof kEventMagic) &&
                 PutParamItem(&cursor, &remaining, name, NameBytes(name)) &&
                 PutParamItem(&cursor, &remaining, block, kEventBlockBytes) &&
                 (!hasParams || PutParamItem(&cursor, &remaining, params, static_cast<WORD>(paramsSize)));
  if (written)
    *size = buffer ? *size - remaining : remaining;
  return written;
}

BOOL ScheduleEvent::Deserialize(const BYTE** cursor, DWORD* remaining) {
  BYTE magic[sizeof kEventMagic];
  BYTE block[kEventBlockBytes];
  if (!GetParamItem(cursor, remaining, magic, sizeof magic) ||
      std::memcmp(magic, kEventMagic, kEventMagicCompared) != 0 || !TakeName(cursor, remaining, this) ||
      !GetParamItem(cursor, remaining, block, kEventBlockBytes) || !TakeBlock(block, this))
    return FALSE;
  const DWORD announced = paramsSize;
  // The old block goes before the new one is read, with its size set to 0, so a failure below
  // leaves an event without parameters rather than a size that matches no block.
  paramsSize = 0;
  free(params);
  params = nullptr;
  if (announced == 0)
    return TRUE;
  // The announced size is checked against the item before anything is
  // allocated: a size that lies costs nothing.
  if (announced > kMaxParamsSize || *remaining < kParamItemHeaderBytes + announced)
    return FALSE;
  BYTE* copy = static_cast<BYTE*>(malloc(announced));
  if (!copy)
    return FALSE;
  if (!GetParamItem(cursor, remaining, copy, static_cast<WORD>(announced))) {
    free(copy);
    return FALSE;
  }
  params = copy;
  paramsSize = announced;
  return TRUE;
}
