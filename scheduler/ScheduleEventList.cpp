#include "scheduler/ScheduleEventList.h"

#include "resources/resource.h"
#include "scheduler/ScheduleTime.h"

#include <climits>
#include <cstring>
#include <utility>
#include <new>

namespace {

void DeleteType(void* element) {
  delete *static_cast<EventActionType**>(element);
}

void DeleteEvent(void* element) {
  delete *static_cast<ScheduleEvent**>(element);
}

// Local times of one event as ticks: from first to last, both included; a
// single instant for a type without length. A span that would run past the
// largest tick ends there: it still holds every start it can meet.
struct Span {
  LONGLONG first;
  LONGLONG last;
  bool hasLength;

  bool Holds(LONGLONG ticks) const { return ticks >= first && ticks <= last; }
};

Span SpanOf(LONGLONG start, DWORD lengthSeconds, bool hasLength) {
  const LONGLONG length = hasLength ? static_cast<LONGLONG>(lengthSeconds) * kTicksPerSecond : 0;
  return Span{start, length > LLONG_MAX - start ? LLONG_MAX : start + length, hasLength};
}

// Two spans collide when either holds the other's start: that covers
// overlaps from both sides, and a span lying wholly inside the other. Two
// instants never collide.
bool Overlap(const Span& a, const Span& b) {
  return (a.hasLength && a.Holds(b.first)) || (b.hasLength && b.Holds(a.first));
}

// The days an event happens on: its repeat mask, or the day of a one-shot
// event's date.
BYTE DaysOf(const ScheduleEvent& event) {
  return event.weekdays ? event.weekdays : ScheduleEventList::WeekdayBit(event.start);
}

LONGLONG TimeOfDayTicks(const SYSTEMTIME& time) {
  return ((time.wHour * 60LL + time.wMinute) * 60 + time.wSecond) * kTicksPerSecond +
         time.wMilliseconds * (kTicksPerSecond / 1000);
}

// The repeat-mask bit of the day that begins at dayTicks: tick 0 is the
// start of Monday, 1 January 1601.
BYTE DayBitAt(LONGLONG dayTicks) {
  return static_cast<BYTE>(1 << (dayTicks / kTicksPerDay % 7));
}

// Whole days a span reaches beyond the day it starts on, at most a week and
// a day: by then a weekly event has met every day of its mask.
LONGLONG DaysReached(DWORD lengthSeconds, bool hasLength) {
  constexpr LONGLONG kMostDays = 8;
  const LONGLONG days = hasLength ? lengthSeconds / 86400 + 1 : 0;
  return days < kMostDays ? days : kMostDays;
}

// An event as the collision check sees it once the date is set aside: the
// days it happens on at its time of day.
struct Pattern {
  LONGLONG timeOfDay;  // ticks after midnight
  BYTE days;           // DaysOf
  DWORD lengthSeconds;
  bool hasLength;
};

Pattern PatternOf(const ScheduleEvent& event, bool hasLength) {
  return Pattern{TimeOfDayTicks(event.start), DaysOf(event), event.lengthSeconds, hasLength};
}

// Whether any start of other on the days around one occurrence of an event
// falls into it or holds its start. The days looked at reach back as far as
// other's spans can reach forward, and forward to the occurrence's end, so
// spans that cross midnight meet the next day's.
bool MeetsOccurrence(LONGLONG start, const Pattern& event, const Pattern& other) {
  const Span occurrence = SpanOf(start, event.lengthSeconds, event.hasLength);
  const LONGLONG day = start - start % kTicksPerDay;
  const LONGLONG after = DaysReached(event.lengthSeconds, event.hasLength);
  for (LONGLONG offset = -DaysReached(other.lengthSeconds, other.hasLength); offset <= after; ++offset) {
    const LONGLONG otherDay = day + offset * kTicksPerDay;
    if (otherDay >= 0 && (DayBitAt(otherDay) & other.days) &&
        Overlap(occurrence, SpanOf(otherDay + other.timeOfDay, other.lengthSeconds, other.hasLength)))
      return true;
  }
  return false;
}

// At least one of the two repeats: each occurrence of event in the week of
// its start against the starts of other around it. A one-shot event meets a
// repeating one on its own date, and so stands for every date of its
// weekday.
bool PatternsCollide(LONGLONG start, const Pattern& event, const Pattern& other) {
  const LONGLONG day = start - start % kTicksPerDay;
  for (LONGLONG offset = 0; offset < 7; ++offset) {
    const LONGLONG occurrenceDay = day + offset * kTicksPerDay;
    if ((DayBitAt(occurrenceDay) & event.days) && MeetsOccurrence(occurrenceDay + event.timeOfDay, event, other))
      return true;
  }
  return false;
}

// The event's start and end (start + length, whatever its type) are times
// a SYSTEMTIME can hold.
bool EndsInTime(const ScheduleEvent& event) {
  LONGLONG start;
  if (!LocalTicks(event.start, &start))
    return false;
  const LONGLONG length = static_cast<LONGLONG>(event.lengthSeconds) * kTicksPerSecond;
  SYSTEMTIME end;
  return length <= LLONG_MAX - start && LocalTimeOf(start + length, &end);
}

}  // namespace

ScheduleEventList::ScheduleEventList()
    : m_types(DeleteType), m_events(DeleteEvent), m_saved(DeleteEvent), m_lastError(0), m_changed(0) {
}

ScheduleEventList::~ScheduleEventList() = default;

BOOL ScheduleEventList::AddType(const EventActionType* type) {
  const EventActionType* known;
  if (!type || type->typeId == 0 || FindType(type->typeId, &known))
    return FALSE;
  auto* copy = new (std::nothrow) EventActionType(type->typeId, type->displayName, type->description, type->hasLength,
                                                  type->hasProperties, type->create);
  if (!copy || !m_types.AppendKeeping(copy)) {
    delete copy;
    return FALSE;
  }
  return TRUE;
}

BOOL ScheduleEventList::FindType(DWORD typeId, const EventActionType** type) const {
  for (int i = 0; i < m_types.count; ++i) {
    auto* candidate = static_cast<const EventActionType*>(m_types.items[i]);
    if (candidate->typeId == typeId) {
      if (type)
        *type = candidate;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ScheduleEventList::GetType(int index, const EventActionType** type) const {
  if (!type || index < 0 || index >= m_types.count)
    return FALSE;
  *type = static_cast<const EventActionType*>(m_types.items[index]);
  return TRUE;
}

const ScheduleEvent* ScheduleEventList::EventAt(int index) const {
  return static_cast<const ScheduleEvent*>(m_events.At(index));
}

BOOL ScheduleEventList::GetName(int index, const WCHAR** name) const {
  const ScheduleEvent* event = EventAt(index);
  if (!event || !name)
    return FALSE;
  *name = event->name;
  return TRUE;
}

int ScheduleEventList::IndexOf(const WCHAR* name) const {
  if (!name)
    return -1;
  for (int i = 0; i < m_events.count; ++i) {
    if (_wcsicmp(EventAt(i)->name, name) == 0)
      return i;
  }
  return -1;
}

BOOL ScheduleEventList::Find(const WCHAR* name, const ScheduleEvent** event) const {
  int index = IndexOf(name);
  if (index < 0)
    return FALSE;
  if (event)
    *event = EventAt(index);
  return TRUE;
}

BOOL ScheduleEventList::HasLength(DWORD typeId) const {
  const EventActionType* type;
  return FindType(typeId, &type) && type->hasLength;
}

BOOL ScheduleEventList::Fail(DWORD errorId) {
  m_lastError = errorId;
  return FALSE;
}

BOOL ScheduleEventList::Collides(const ScheduleEvent& event, const WCHAR* oldName) const {
  LONGLONG start;
  if (!FindType(event.actionTypeId, nullptr) || !LocalTicks(event.start, &start))
    return TRUE;
  const Pattern pattern = PatternOf(event, HasLength(event.actionTypeId));
  for (int i = 0; i < m_events.count; ++i) {
    const ScheduleEvent& other = *EventAt(i);
    if ((oldName && _wcsicmp(other.name, oldName) == 0) || !FindType(other.actionTypeId, nullptr))
      continue;
    const Pattern otherPattern = PatternOf(other, HasLength(other.actionTypeId));
    LONGLONG otherStart;
    if (!event.IsOneShot() || !other.IsOneShot()) {
      if (PatternsCollide(start, pattern, otherPattern))
        return TRUE;
    } else if (LocalTicks(other.start, &otherStart) &&
               Overlap(SpanOf(start, event.lengthSeconds, pattern.hasLength),
                       SpanOf(otherStart, other.lengthSeconds, otherPattern.hasLength))) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ScheduleEventList::Validate(const ScheduleEvent* event, const WCHAR* oldName, BOOL skipNameAndCollision,
                                 BOOL checkTime) {
  m_lastError = 0;
  if (!event)
    return FALSE;
  if (!skipNameAndCollision) {
    if ((!oldName || _wcsicmp(oldName, event->name) != 0) && IndexOf(event->name) >= 0)
      return Fail(IDS_ERR_EVENT_NAME_EXISTS);
    if (event->name[0] == 0)
      return Fail(IDS_ERR_EVENT_NAME_EMPTY);
  }
  // A span that ends beyond the last time there is cannot be compared with
  // others, nor ever run to its end.
  if (!EndsInTime(*event))
    return Fail(IDS_ERR_EVENT_TIME);
  if (checkTime) {
    const EventActionType* type;
    if (!FindType(event->actionTypeId, &type))
      return FALSE;
    LONGLONG start;
    if (event->IsOneShot() && (!LocalTicks(event->start, &start) || start <= LocalNowTicks()))
      return Fail(IDS_ERR_EVENT_TIME);
    if (type->hasLength && event->lengthSeconds == 0)
      return Fail(IDS_ERR_EVENT_LENGTH);
  }
  if (skipNameAndCollision)
    return TRUE;
  if (Collides(*event, oldName))
    return Fail(IDS_ERR_EVENT_COLLIDES);
  return TRUE;
}

BOOL ScheduleEventList::Add(const ScheduleEvent* event, BOOL skipTimeCheck) {
  if (!event)
    return FALSE;
  if (m_events.count >= kMaxEvents)
    return Fail(IDS_ERR_TOO_MANY_EVENTS);
  if (!Validate(event, nullptr, FALSE, !skipTimeCheck))
    return FALSE;
  auto* copy = new (std::nothrow) ScheduleEvent;
  if (!copy || !copy->Assign(*event) || !m_events.AppendKeeping(copy)) {
    delete copy;
    return FALSE;
  }
  m_changed = 1;
  return TRUE;
}

BOOL ScheduleEventList::Replace(const WCHAR* name, const ScheduleEvent* event) {
  int index = IndexOf(name);
  if (index < 0 || !event || !static_cast<ScheduleEvent*>(m_events.items[index])->Assign(*event))
    return FALSE;
  m_changed = 1;
  return TRUE;
}

BOOL ScheduleEventList::Remove(const WCHAR* name) {
  int index = IndexOf(name);
  if (index < 0)
    return FALSE;
  delete static_cast<ScheduleEvent*>(m_events.items[index]);
  std::memmove(&m_events.items[index], &m_events.items[index + 1],
               static_cast<size_t>(m_events.count - index - 1) * sizeof(void*));
  --m_events.count;
  m_changed = 1;
  return TRUE;
}

BOOL ScheduleEventList::SaveEvents() {
  m_saved.Clear();
  for (int i = 0; i < m_events.count; ++i) {
    auto* copy = new (std::nothrow) ScheduleEvent;
    if (!copy || !copy->Assign(*static_cast<ScheduleEvent*>(m_events.items[i])) || !m_saved.AppendKeeping(copy)) {
      delete copy;
      m_saved.Clear();
      return FALSE;
    }
  }
  m_savedChanged = m_changed;
  return TRUE;
}

void ScheduleEventList::RestoreEvents() {
  m_events.Clear();
  std::swap(m_events.items, m_saved.items);
  std::swap(m_events.count, m_saved.count);
  std::swap(m_events.capacity, m_saved.capacity);
  m_changed = m_savedChanged;
}

// A task whose action cannot be made or configured is released at once: a
// failed call never hands one out.
BOOL ScheduleEventList::CreateTask(int index, ScheduledTask** task) {
  if (!task)
    return FALSE;
  *task = nullptr;
  const ScheduleEvent* event = EventAt(index);
  const EventActionType* type;
  if (!event || !FindType(event->actionTypeId, &type) || !type->create)
    return FALSE;
  auto* made = new (std::nothrow) ScheduledTask(event->lengthSeconds);
  if (!made)
    return FALSE;
  if (!type->create(&made->action) || !made->action ||
      (event->params && event->paramsSize > 0 && !made->action->SetParams(event->params, event->paramsSize))) {
    made->Release();
    return FALSE;
  }
  *task = made;
  return TRUE;
}

DWORD ScheduleEventList::TakeError() {
  DWORD error = m_lastError;
  m_lastError = 0;
  return error;
}

BYTE ScheduleEventList::WeekdayBit(const SYSTEMTIME& date) {
  LONGLONG ticks;
  SYSTEMTIME normalised;
  if (!LocalTicks(date, &ticks) || !LocalTimeOf(ticks, &normalised))
    return 0;
  return normalised.wDayOfWeek == 0 ? static_cast<BYTE>(kSunday) : static_cast<BYTE>(1 << (normalised.wDayOfWeek - 1));
}
