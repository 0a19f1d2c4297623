// Fuzz target of the Recycle Bin's index: any bytes open as an index or
// not, never crash or read outside the file; an index that opens answers
// every look-up, takes an entry and drops it again, and reads back the same.
#include "filemanager/recycle/RecycleBinStore.h"

#include <vocel/device.h>
#include <windows.h>

#include <cstdlib>

namespace {

constexpr WCHAR kBin[] = u"\\~Recycled";
constexpr WCHAR kIndex[] = u"\\~Recycled\\~Recycle.trb";

void Check(bool condition) {
  if (!condition)
    abort();
}

void WriteIndex(const unsigned char* data, size_t size) {
  SetFileAttributesW(kIndex, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(kIndex);
  HANDLE file = CreateFileW(kIndex, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  Check(file != INVALID_HANDLE_VALUE);
  DWORD written = 0;
  Check(WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size);
  CloseHandle(file);
}

void LookUpEverything(const RecycleBinStore& store) {
  for (int i = 0; i < store.Count(); ++i) {
    WCHAR origin[MAX_PATH];
    WCHAR name[MAX_PATH];
    store.GetEntry(i, origin, MAX_PATH);
    Check(wcslen(origin) < MAX_PATH);
    if (store.GetBinName(i, name))
      Check(store.Find(name, origin, MAX_PATH) >= 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Check(device::EnsureLayout());
  CreateDirectoryW(kBin, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  WriteIndex(data, size);
  RecycleBinStore store;
  if (!store.Open(kBin, RecycleBinStore::OpenMode::ReadWrite))
    return 0;
  LookUpEverything(store);
  int count = store.Count();
  if (store.Add(12, u"\\Fuzz\\added.txt")) {
    Check(store.Count() == count + 1);
    Check(store.Find(u"added.txt", nullptr, 0) == count);
    Check(store.Remove(count, count));
    Check(store.Count() == count);
  }
  if (count > 1 && store.Remove(0, 0))
    LookUpEverything(store);
  return 0;
}
