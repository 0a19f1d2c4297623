// Small helpers of the file manager tests: device files and folders made
// through the platform, items freed by scope, and what an enumerator lists.
#pragma once

#include "filemanager/items/ItemEnumerator.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace shell_test {

struct ItemFree {
  void operator()(ShellItem* item) const { FreeShellItem(item); }
};
using ItemPtr = std::unique_ptr<ShellItem, ItemFree>;

inline bool MakeFile(const char16_t* path, size_t bytes = 4, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  std::string data(bytes, 'x');
  DWORD written = 0;
  BOOL ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes;
}

inline bool MakeFolder(const char16_t* path, DWORD attributes = 0) {
  return CreateDirectoryW(path, nullptr) && (!attributes || SetFileAttributesW(path, attributes));
}

inline bool Exists(const char16_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

inline std::u16string DisplayName(const ShellItem* item, DWORD kind) {
  WCHAR text[MAX_PATH];
  item->folder->GetDisplayNameOf(item, kind, text, MAX_PATH);
  return text;
}

// The stored names the enumerator gives until its end (null items as "<null>").
inline std::vector<std::u16string> Names(ItemEnumerator* enumerator, std::vector<ItemPtr>* keep = nullptr) {
  std::vector<std::u16string> names;
  if (!enumerator)
    return {u"<no enumerator>"};
  ShellItem* item = nullptr;
  while (enumerator->Next(1, &item, nullptr) == 0) {
    names.push_back(item ? item->name : u"<null>");
    if (keep)
      keep->emplace_back(item);
    else
      FreeShellItem(item);
  }
  return names;
}

// Every test of the library runs between its set-up and shutdown.
class ShellLibraryTest : public testing::Test {
 protected:
  void SetUp() override { InitShellLibrary(nullptr, nullptr, nullptr); }
  void TearDown() override { ExitShellLibrary(FALSE); }

  // The folder's items as the handler enumerates them.
  std::vector<std::u16string> List(ShellItem* folder, DWORD flags, uintptr_t extra = 0, uintptr_t user = 0) {
    ItemEnumerator* enumerator = nullptr;
    EXPECT_EQ(folder->folder->EnumObjects(folder, flags, &enumerator, extra, user), 0);
    std::vector<std::u16string> names = Names(enumerator);
    if (enumerator)
      enumerator->Release();
    return names;
  }

  static ItemPtr Item(const char16_t* path) {
    ShellItem* item = nullptr;
    EXPECT_EQ(ItemFromPath(path, &item), 0);
    return ItemPtr(item);
  }
};

}  // namespace shell_test
