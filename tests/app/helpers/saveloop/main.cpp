// saveloop settings|bookmarks|schedule: saves the two generations of
// SaveLoop.h by turns, without end, through the program's own code (the
// settings store, the bookmark file, the schedule file). Before the loop it
// writes each file generation's reference copy and saves generation 0, then
// prints "ready". A test kills it at a random moment and expects to find one
// generation whole. Exit code 1 when a save fails, 2 for a bad argument.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "SaveLoop.h"
#include "app/bookmarks/Bookmark.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkFileIO.h"
#include "app/settings/SettingsStore.h"
#include "foundation/RegKey.h"
#include "scheduler/EventActionType.h"
#include "scheduler/ScheduleEventList.h"
#include "scheduler/ScheduleFile.h"

namespace {

using namespace saveloop;

// Files large enough that a save takes many writes.
constexpr int kRecordings = 40;
constexpr int kEvents = ScheduleEventList::kMaxEvents;
constexpr DWORD kParamsBytes = 4096;
constexpr DWORD kRecordType = 1218;

// The registry type of each row, as the store saves it: a store of defaults
// is saved under a scratch key first.
bool ReadSettingTypes(DWORD* types) {
  const WCHAR scratch[] = u"\\Software\\Tarvo\\SaveLoopTypes";
  SettingsStore defaults;
  defaults.Save(scratch);
  RegKey key(scratch, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE))
    return false;
  for (int row = 0; row < kSettingCount; ++row) {
    DWORD size = 0;
    if (!key.QueryValue(kSettings[row], nullptr, &size))
      return false;
    types[row] = key.LastType();
  }
  return true;
}

// Each row gets its generation's value of its own type.
bool FillSettings(SettingsStore* store, int generation) {
  DWORD types[kSettingCount];
  if (!ReadSettingTypes(types))
    return false;
  for (int row = 0; row < kSettingCount; ++row) {
    const std::u16string text = SettingText(generation, row);
    const std::string bytes = SettingBytes(generation, row);
    const BOOL set = types[row] == REG_SZ      ? store->SetString(kSettings[row], text.c_str())
                     : types[row] == REG_DWORD ? store->SetDword(kSettings[row], SettingNumber(generation, row))
                                               : store->SetBinary(kSettings[row], bytes.data(), kBinaryBytes);
    if (!set)
      return false;
  }
  return true;
}

bool FillBookmarks(BookmarkCollection* collection, int generation) {
  for (int i = 0; i < kRecordings; ++i) {
    const std::string name = "\\Recordings\\Generation " + std::to_string(generation) + " recording " +
                             std::to_string(i) + ".wav";
    const std::u16string wideName(name.begin(), name.end());
    for (int second = 0; second < kMaxBookmarksPerRecording; ++second) {
      const std::string text = "Bookmark " + std::to_string(second) + " of generation " + std::to_string(generation);
      const std::u16string wideText(text.begin(), text.end());
      Bookmark bookmark;
      if (!bookmark.SetPosition(static_cast<DWORD>(second * 10 + generation)) || !bookmark.SetText(wideText.c_str()) ||
          collection->AddBookmark(wideName.c_str(), &bookmark) < 0)
        return false;
    }
  }
  return true;
}

bool FillSchedule(ScheduleEventList* list, int generation) {
  static const EventActionType record(kRecordType, u"Record", u"", TRUE, FALSE, nullptr);
  if (!list->AddType(&record))
    return false;
  for (int i = 0; i < kEvents; ++i) {
    ScheduleEvent event;
    const std::string name = "Event " + std::to_string(i) + " of generation " + std::to_string(generation);
    const std::u16string wideName(name.begin(), name.end());
    event.SetName(wideName.c_str());
    event.enabled = 1;
    event.start = SYSTEMTIME{static_cast<WORD>(2030 + generation), static_cast<WORD>(1 + i / 28), 0,
                             static_cast<WORD>(1 + i % 28), 8, 0, 0, 0};
    event.lengthSeconds = 600;
    event.actionTypeId = kRecordType;
    const std::string params(kParamsBytes, static_cast<char>('a' + generation));
    if (!event.SetParams(reinterpret_cast<const BYTE*>(params.data()), kParamsBytes) || !list->Add(&event, TRUE))
      return false;
  }
  return true;
}

// Saves generation 0 or 1 of one kind of file to path.
class Saver {
 public:
  virtual ~Saver() = default;
  virtual bool Fill() = 0;
  virtual bool Save(int generation, const WCHAR* path) = 0;
};

class SettingsSaver final : public Saver {
 public:
  bool Fill() override { return FillSettings(&m_stores[0], 0) && FillSettings(&m_stores[1], 1); }
  bool Save(int generation, const WCHAR*) override { return m_stores[generation].Save(kSettingsKey); }

 private:
  SettingsStore m_stores[2];
};

class BookmarksSaver final : public Saver {
 public:
  bool Fill() override { return FillBookmarks(&m_collections[0], 0) && FillBookmarks(&m_collections[1], 1); }
  bool Save(int generation, const WCHAR* path) override {
    return BookmarkFileIO().Write(path, &m_collections[generation]);
  }

 private:
  BookmarkCollection m_collections[2];
};

class ScheduleSaver final : public Saver {
 public:
  bool Fill() override { return FillSchedule(&m_lists[0], 0) && FillSchedule(&m_lists[1], 1); }
  bool Save(int generation, const WCHAR* path) override { return ScheduleFile(&m_lists[generation]).Write(path); }

 private:
  ScheduleEventList m_lists[2];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  SettingsSaver settings;
  BookmarksSaver bookmarks;
  ScheduleSaver schedule;
  Saver* saver = nullptr;
  const WCHAR* path = nullptr;
  if (std::strcmp(argv[1], "settings") == 0) {
    saver = &settings;
  } else if (std::strcmp(argv[1], "bookmarks") == 0) {
    saver = &bookmarks;
    path = kBookmarksPath;
  } else if (std::strcmp(argv[1], "schedule") == 0) {
    saver = &schedule;
    path = kSchedulePath;
  } else {
    return 2;
  }
  if (!saver->Fill())
    return 1;
  for (int generation = 0; path && generation < 2; ++generation) {
    if (!saver->Save(generation, ReferencePath(path, generation).c_str()))
      return 1;
  }
  if (!saver->Save(0, path))
    return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (int generation = 1;; generation ^= 1) {
    if (!saver->Save(generation, path))
      return 1;
  }
}
