#include "audio/recorder/RecordingsInProgress.h"

#include "audio/recorder/RecordingRepair.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"

const WCHAR kRecordingsInProgressKey[] = u"\\Software\\Tarvo\\Recordings";

namespace {

enum class ListedState { kSettled, kRecovered, kWaiting };

ListedState SettleListed(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return TopFolderExists(path) ? ListedState::kSettled : ListedState::kWaiting;
  if (!(attributes & FILE_ATTRIBUTE_HIDDEN) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return ListedState::kSettled;
  switch (SettleRecording(path)) {
    case RepairResult::kRecording:
      return ListedState::kRecovered;
    case RepairResult::kNoAudio:
      return ListedState::kSettled;
    case RepairResult::kUnreachable:
      break;
  }
  return ListedState::kWaiting;
}

}  // namespace

BOOL ListRecording(const WCHAR* path) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  return path && key.Open(nullptr, TRUE) && key.SetString(path, u"");
}

BOOL UnlistRecording(const WCHAR* path) {
  RegKey key(kRecordingsInProgressKey, HKEY_LOCAL_MACHINE);
  if (!path || !key.Open(nullptr, FALSE))
    return TRUE;  // no list, nothing on it
  const LONG result = RegDeleteValueW(key.Handle(), path);
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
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
    if (RegEnumValueW(key.Handle(), index, path, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    const bool skipped = (folder && !LiesInFolder(path, folder)) || (skipPath && _wcsicmp(path, skipPath) == 0);
    const ListedState state = skipped ? ListedState::kWaiting : SettleListed(path);
    if (state == ListedState::kRecovered)
      ++recovered;
    if (state == ListedState::kWaiting || !key.DeleteValue(path))
      ++index;
  }
  return recovered;
}
