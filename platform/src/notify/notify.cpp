// User notifications: CeSetUserNotificationEx, CeClearUserNotification,
// CeGetUserNotificationHandles and CeGetUserNotification over the device's
// notification store. The notification service fires them.

#include <notify.h>

#include "notify/NotificationStore.h"

#include <vocel/notifyservice.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::NotificationId;
using platform::NotificationStore;
using platform::StoredNotification;

// Sets the last error and gives the failure value, so that callers can do both in one return
// statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// A notification's handle is its id in the store: never reused, and the
// same in every process of the device.
HANDLE HandleOf(NotificationId id) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id));
}

// A null handle becomes 0, and on a 64-bit host INVALID_HANDLE_VALUE becomes -1. Ids in the store
// start at 1, so callers refuse anything not above 0.
NotificationId IdOf(HANDLE handle) {
  return static_cast<NotificationId>(reinterpret_cast<uintptr_t>(handle));
}

// An all-zero time stands for one not given. It cannot be mistaken for a date, as month 0 does not
// exist. SYSTEMTIME is eight WORDs without padding, so comparing the bytes is exact.
bool IsZero(const SYSTEMTIME& time) {
  static const SYSTEMTIME kZero = {};
  return std::memcmp(&time, &kZero, sizeof time) == 0;
}

// Joins the two halves of the FILETIME: high 1 and low 5 give 4294967301. The high half is widened
// first, because shifting a 32-bit value by 32 is undefined. An impossible date fails and leaves
// ticks unset. No zone is applied.
bool TicksOf(const SYSTEMTIME& time, long long* ticks) {
  FILETIME fileTime;
  if (!SystemTimeToFileTime(&time, &fileTime))
    return false;
  *ticks =
      static_cast<long long>((static_cast<unsigned long long>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime);
  return true;
}

SYSTEMTIME SystemTimeOfTicks(long long ticks) {
  SYSTEMTIME time = {};
  // The counterpart of IsZero: 0 ticks, the stored form of no end time, reads back as all zeros
  // and not as the first day of 1601.
  if (ticks == 0)
    return time;
  FILETIME fileTime = {static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32)};
  FileTimeToSystemTime(&fileTime, &time);
  return time;
}

// A text of at most limit characters; null is absent.
bool TakeText(const WCHAR* text, size_t limit, std::u16string* out, bool* present = nullptr) {
  if (present)
    *present = text != nullptr;
  // Null is a success and leaves out as it was. Callers that pass no present flag, as for the
  // arguments, thus store null as an empty text.
  if (!text)
    return true;
  // Looks at no more than limit + 1 characters, so a text without an end is not read further. With
  // limit 3, "abc" gives 3 and passes, while "abcd" gives 4 and is refused.
  size_t length = wcsnlen(text, limit + 1);
  if (length > limit)
    return false;
  out->assign(text, length);
  return true;
}

// The record to store, or ERROR_INVALID_PARAMETER / ERROR_NOT_SUPPORTED.
DWORD RecordOf(const CE_NOTIFICATION_TRIGGER* trigger, const CE_USER_NOTIFICATION* user, StoredNotification* record) {
  // The size identifies the structure layout the caller was built with, so it is checked before
  // any other field is read.
  if (!trigger || trigger->dwSize != sizeof(CE_NOTIFICATION_TRIGGER))
    return ERROR_INVALID_PARAMETER;
  if (trigger->dwType != CNT_TIME)
    return ERROR_NOT_SUPPORTED;
  record->type = trigger->dwType;
  record->event = trigger->dwEvent;
  // The application must be there and not empty, as the service starts it as a program.
  if (!trigger->lpszApplication || !*trigger->lpszApplication ||
      !TakeText(trigger->lpszApplication, CE_NOTIFICATION_MAX_APPLICATION, &record->application) ||
      !TakeText(trigger->lpszArguments, CE_NOTIFICATION_MAX_ARGUMENTS, &record->arguments))
    return ERROR_INVALID_PARAMETER;
  // The start time is required: an all-zero one fails to convert because of its month 0.
  if (!TicksOf(trigger->stStartTime, &record->start))
    return ERROR_INVALID_PARAMETER;
  // A zero end time skips the conversion and leaves finish at its default 0.
  if (!IsZero(trigger->stEndTime) && !TicksOf(trigger->stEndTime, &record->finish))
    return ERROR_INVALID_PARAMETER;
  // Without a user part the three text flags stay false, so those columns are stored as NULL.
  if (user) {
    record->actionFlags = user->ActionFlags;
    record->maxSound = user->nMaxSound;
    if (!TakeText(user->pwszDialogTitle, CE_NOTIFICATION_MAX_ARGUMENTS, &record->title, &record->hasTitle) ||
        !TakeText(user->pwszDialogText, CE_NOTIFICATION_MAX_ARGUMENTS, &record->text, &record->hasText) ||
        !TakeText(user->pwszSound, MAX_PATH - 1, &record->sound, &record->hasSound))
      return ERROR_INVALID_PARAMETER;
  }
  return ERROR_SUCCESS;
}

// --- The read-back buffer ----------------------------------------------------

constexpr size_t kAlignment = alignof(CE_NOTIFICATION_INFO_HEADER);
// Rounds up to a multiple of the alignment: with an alignment of 8, a size of 20 gives (20 + 7) /
// 8 * 8 = 24. The buffer holds the header, the trigger, the user part and then the texts, each
// part starting at such an offset.
constexpr size_t kTriggerOffset = (sizeof(CE_NOTIFICATION_INFO_HEADER) + kAlignment - 1) / kAlignment * kAlignment;
constexpr size_t kUserOffset =
    kTriggerOffset + (sizeof(CE_NOTIFICATION_TRIGGER) + kAlignment - 1) / kAlignment * kAlignment;
constexpr size_t kTextsOffset = kUserOffset + (sizeof(CE_USER_NOTIFICATION) + kAlignment - 1) / kAlignment * kAlignment;

// Counts the terminator: "abc" takes 8 bytes and an empty text 2, while an absent one takes none.
size_t TextBytes(const std::u16string& text, bool present) {
  return present ? (text.size() + 1) * sizeof(WCHAR) : 0;
}

// Must count the same texts, under the same conditions, as FillBuffer places, or FillBuffer would
// write past the size the caller was told.
size_t BytesNeeded(const StoredNotification& record) {
  return kTextsOffset + TextBytes(record.application, true) + TextBytes(record.arguments, true) +
         TextBytes(record.title, record.hasTitle) + TextBytes(record.text, record.hasText) +
         TextBytes(record.sound, record.hasSound);
}

// Copies a text behind *cursor and answers where it went (null when absent).
WCHAR* PlaceText(BYTE** cursor, const std::u16string& text, bool present) {
  if (!present)
    return nullptr;
  WCHAR* placed = reinterpret_cast<WCHAR*>(*cursor);
  // The extra character is the terminator, which c_str guarantees.
  std::memcpy(placed, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  *cursor += (text.size() + 1) * sizeof(WCHAR);
  return placed;
}

// The caller has checked that the buffer holds BytesNeeded bytes; nothing is checked here.
void FillBuffer(const StoredNotification& record, BYTE* buffer) {
  // Clears the three structures with their padding, so no old bytes of the caller's buffer show
  // through. The texts behind them are written in full.
  std::memset(buffer, 0, kTextsOffset);
  auto* header = reinterpret_cast<CE_NOTIFICATION_INFO_HEADER*>(buffer);
  auto* trigger = reinterpret_cast<CE_NOTIFICATION_TRIGGER*>(buffer + kTriggerOffset);
  auto* user = reinterpret_cast<CE_USER_NOTIFICATION*>(buffer + kUserOffset);
  BYTE* cursor = buffer + kTextsOffset;
  header->hNotification = HandleOf(record.id);
  header->dwStatus = 0;
  // These pointers and the text pointers lead into this same buffer, so a copy of it made
  // elsewhere would still point here.
  header->pcent = trigger;
  // The user part is present even for a notification set without one; its texts are then null and
  // its numbers 0.
  header->pceun = user;
  trigger->dwSize = sizeof(CE_NOTIFICATION_TRIGGER);
  trigger->dwType = record.type;
  trigger->dwEvent = record.event;
  trigger->lpszApplication = PlaceText(&cursor, record.application, true);
  trigger->lpszArguments = PlaceText(&cursor, record.arguments, true);
  trigger->stStartTime = SystemTimeOfTicks(record.start);
  trigger->stEndTime = SystemTimeOfTicks(record.finish);
  user->ActionFlags = record.actionFlags;
  user->pwszDialogTitle = PlaceText(&cursor, record.title, record.hasTitle);
  user->pwszDialogText = PlaceText(&cursor, record.text, record.hasText);
  user->pwszSound = PlaceText(&cursor, record.sound, record.hasSound);
  user->nMaxSound = record.maxSound;
}

}  // namespace

// --- CeSetUserNotificationEx -------------------------------------------------
// The service is made sure of before the store changes (a notification that
// no service would fire is refused), and once more after: a service that
// was just ending for want of work has then been replaced.
HANDLE CeSetUserNotificationEx(HANDLE hNotification, CE_NOTIFICATION_TRIGGER* pcnt, CE_USER_NOTIFICATION* pceun) {
  StoredNotification record;
  DWORD error = RecordOf(pcnt, pceun, &record);
  if (error != ERROR_SUCCESS)
    return FailHandle(error);
  NotificationStore& store = NotificationStore::Instance();
  // Comes before the service start because this call creates the database: a service that finds no
  // store file ends without serving.
  if ((error = store.Prepare()) != ERROR_SUCCESS)
    return FailHandle(error);
  if (!device::StartNotificationService())
    return FailHandle(ERROR_SERVICE_NOT_ACTIVE);
  NotificationId id = IdOf(hNotification);
  // A handle means replace, and the notification keeps it. Null means add, and id receives the new
  // one.
  if (hNotification)
    error = id > 0 ? store.Replace(id, record) : ERROR_INVALID_HANDLE;
  else
    error = store.Add(record, &id);
  if (error != ERROR_SUCCESS)
    return FailHandle(error);
  // The result is not used: the notification is stored by now, so its handle is returned in either
  // case. With a service running this is just a look at its lock.
  device::StartNotificationService();
  return HandleOf(id);
}

// --- CeClearUserNotification -------------------------------------------------
BOOL CeClearUserNotification(HANDLE hNotification) {
  NotificationId id = IdOf(hNotification);
  if (id <= 0)
    return Fail(ERROR_INVALID_HANDLE);
  DWORD error = NotificationStore::Instance().Remove(id);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// --- CeGetUserNotificationHandles --------------------------------------------
BOOL CeGetUserNotificationHandles(HANDLE* rghNotifications, DWORD cHandles, LPDWORD pcHandlesNeeded) {
  if (!pcHandlesNeeded)
    return Fail(ERROR_INVALID_PARAMETER);
  std::vector<NotificationId> ids;
  DWORD error = NotificationStore::Instance().Ids(&ids);
  if (error != ERROR_SUCCESS)
    return Fail(error);
  *pcHandlesNeeded = static_cast<DWORD>(ids.size());
  // The count is already written at this point, so a caller can ask for it first: with 3 stored
  // and cHandles 0 it gets 3 and ERROR_INSUFFICIENT_BUFFER. With none stored, a null array
  // succeeds.
  if (ids.size() > cHandles || (!ids.empty() && !rghNotifications))
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (size_t i = 0; i < ids.size(); ++i)
    rghNotifications[i] = HandleOf(ids[i]);
  return TRUE;
}

// --- CeGetUserNotification ---------------------------------------------------
BOOL CeGetUserNotification(HANDLE hNotification, DWORD cBufferSize, LPDWORD pcBytesNeeded, LPBYTE pBuffer) {
  if (!pcBytesNeeded)
    return Fail(ERROR_INVALID_PARAMETER);
  NotificationId id = IdOf(hNotification);
  if (id <= 0)
    return Fail(ERROR_INVALID_HANDLE);
  StoredNotification record;
  DWORD error = NotificationStore::Instance().Get(id, &record);
  if (error != ERROR_SUCCESS)
    return Fail(error);
  // The size depends on the texts, so the record must be read first. It is reported even when the
  // buffer is null or too small, and the caller can then call again with enough room. A
  // notification replaced in between may need more.
  size_t needed = BytesNeeded(record);
  *pcBytesNeeded = static_cast<DWORD>(needed);
  if (!pBuffer || cBufferSize < needed)
    return Fail(ERROR_INSUFFICIENT_BUFFER);
  FillBuffer(record, pBuffer);
  return TRUE;
}
