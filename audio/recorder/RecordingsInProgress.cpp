#include "audio/recorder/RecordingsInProgress.h"

#include "audio/recorder/RecordingRepair.h"
#include "foundation/FileIdentity.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"

const WCHAR kRecordingsInProgressKey[] = u"\\Software\\Tarvo\\Recordings";

namespace {

enum class ListedState { kSettled, kRecovered, kWaiting };

// Gone for sure: the file is missing from a folder that is there. Any
// other failure to look (a card out, a busy card) leaves the listing for
// a later try.
ListedState StateOfMissing(const WCHAR* path) {
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
    return ListedState::kWaiting;
  return TopFolderExists(path) ? ListedState::kSettled : ListedState::kWaiting;
}

// What the recorder makes: a hidden plain file it may write.
constexpr DWORD kNeverRecordings = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM;

// A listing is only as good as the identity it keeps: without one (a
// damaged value, or one an older version wrote), or when the path names
// another file now, or a file the recorder would never have left, the
// listing is dropped and the file left exactly as it is.
ListedState SettleListed(const WCHAR* path, const WCHAR* identityText) {
  FileIdentity identity;
  if (path[0] != u'\\' || !ParseFileIdentity(identityText, &identity))
    return ListedState::kSettled;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return StateOfMissing(path);
  if (!(attributes & FILE_ATTRIBUTE_HIDDEN) || (attributes & kNeverRecordings))
    return ListedState::kSettled;
  // An identity that cannot be read now (a busy card) proves nothing: the
  // listing waits, or the recording it names would never be recovered.
  FileIdentity now;
  SetLastError(ERROR_SUCCESS);
  if (!ReadFileIdentity(path, &now))
    return StateOfMissing(path);
  if (!IsSameFile(now, identity))
    return ListedState::kSettled;
  switch (SettleRecording(path, &identity)) {
    case RepairResult::kRecording:
      return ListedState::kRecovered;
    case RepairResult::kNoAudio:
    case RepairResult::kNotTheSameFile:
      return ListedState::kSettled;
    case RepairResult::kUnreachable:
      break;
  }
  return ListedState::kWaiting;
}

}  // namespace

BOOL ListRecording(const WCHAR* path) {
  FileIdentity identity;
  return path && ReadFileIdentity(path, &identity) && ListRecordingAs(path, identity);
}

BOOL ListRecordingAs(const WCHAR* path, const FileIdentity& identity) {
  if (!path)
    return FALSE;
  WCHAR text[kFileIdentityChars];
  FormatFileIdentity(identity, text);
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  return key.Open(nullptr, TRUE) && key.SetString(path, text);
}

BOOL UnlistRecording(const WCHAR* path) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  if (!path || !key.Open(nullptr, FALSE))
    return TRUE;  // no list, nothing on it
  const LONG result = RegDeleteValueW(key.Handle(), path);
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

BOOL UnlistRecordingOf(const WCHAR* path, const FileIdentity& identity) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  if (!path || !key.Open(nullptr, FALSE))
    return TRUE;
  WCHAR text[kFileIdentityChars + 2] = {};
  FileIdentity listed;
  if (!key.QueryString(path, text, kFileIdentityChars + 1) || !ParseFileIdentity(text, &listed) ||
      !IsSameFile(listed, identity))
    return TRUE;  // not listed, or listed for another file
  return UnlistRecording(path);
}

int SettleListedRecordings(const WCHAR* folder, const WCHAR* skipPath) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE))
    return 0;
  int recovered = 0;
  // Values keep their order when one is deleted: the next takes its index.
  DWORD index = 0;
  for (;;) {
    WCHAR path[MAX_PATH];
    DWORD chars = MAX_PATH;
    const LONG result = RegEnumValueW(key.Handle(), index, path, &chars, nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_MORE_DATA) {
      ++index;  // a name no path of ours has: not ours to settle
      continue;
    }
    if (result != ERROR_SUCCESS)
      break;
    // Room for an identity and a little more: a longer value holds none.
    // A value that cannot be read now is left for a later try.
    WCHAR identity[kFileIdentityChars + 2] = {};
    DWORD type = REG_NONE;
    DWORD bytes = sizeof identity - sizeof(WCHAR);
    const LONG read = RegQueryValueExW(key.Handle(), path, nullptr, &type, reinterpret_cast<BYTE*>(identity), &bytes);
    if (read == ERROR_MORE_DATA || (read == ERROR_SUCCESS && type != REG_SZ))
      identity[0] = 0;
    const bool skipped = read != ERROR_SUCCESS && read != ERROR_MORE_DATA;
    const bool elsewhere = (folder && !LiesInFolder(path, folder)) || (skipPath && _wcsicmp(path, skipPath) == 0);
    const ListedState state = skipped || elsewhere ? ListedState::kWaiting : SettleListed(path, identity);
    if (state == ListedState::kRecovered)
      ++recovered;
    if (state == ListedState::kWaiting || !key.DeleteValue(path))
      ++index;
  }
  return recovered;
}
