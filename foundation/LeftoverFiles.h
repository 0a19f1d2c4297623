// The partial files of operations that write a file beside its final place
// and move it there only when complete (an export): each is listed before
// it is made, given the identity of the file made (foundation/FileIdentity)
// once it exists, and forgotten once the operation has moved or deleted it.
// What a run could not remove (a storage card pulled in the middle) or never
// got to (the program was killed) stays listed, also in the registry, and is
// removed at the next start and whenever a storage card comes in. Only a
// listed file ending in kPartialFileSuffix that is still hidden, neither
// read-only nor a system file, and still the very file the operation made
// is ever removed; an entry without an identity (made before the file was,
// or by an older version) is forgotten and its file left as it is.
#pragma once

#include <windows.h>

#include "foundation/FileIdentity.h"
#include "foundation/RecordArray.h"

// The name of a partial file is its final place's + this.
constexpr WCHAR kPartialFileSuffix[] = u".part";

class LeftoverFiles {
 public:
  // The registry value (REG_MULTI_SZ) under the key given to Open: one
  // entry per file, its path, then kIdentitySeparator and its identity
  // once the file is made.
  static constexpr const WCHAR* kValueName = u"PartialFiles";
  static constexpr WCHAR kIdentitySeparator = u'|';
  // At most this many files wait; a new one makes the oldest waiting one
  // forgotten.
  static constexpr int kMaxEntries = 32;

  LeftoverFiles();
  ~LeftoverFiles();
  LeftoverFiles(const LeftoverFiles&) = delete;
  LeftoverFiles& operator=(const LeftoverFiles&) = delete;

  // From now on keeps the list in HKLM\keyPath and starts from what that
  // holds (entries that are no full path ending in kPartialFileSuffix are
  // dropped); null keeps it in memory only and starts empty. Call while no
  // operation runs. FALSE when the key's list could not be read.
  BOOL Open(const WCHAR* keyPath);
  // Lists a partial file an operation is about to make, before it makes
  // it; from any thread. *listedBefore tells whether it was listed already
  // (left by an earlier run, which is removed now if it can be and is
  // still ours; whatever else is there stays). FALSE when it is in use by
  // another operation, no partial file name, or cannot be listed (no
  // memory, the registry refuses).
  BOOL Claim(const WCHAR* path, BOOL* listedBefore);
  // The operation has made the claimed file (and still holds it open):
  // its identity is kept with the entry. FALSE when it could not be read
  // or stored; the file is then never removed by a sweep.
  BOOL Made(const WCHAR* path);
  // The operation is done with the file; from any thread. leftBehind: it
  // made the file and could not remove it, so it stays listed and goes at
  // the next Sweep that reaches it.
  void Release(const WCHAR* path, BOOL leftBehind);
  // Removes every listed file no operation uses that can be reached now;
  // forgets those that are gone. The number still waiting: their storage
  // card is out. While some wait, the calling thread, which must run a
  // message loop, watches for storage cards and sweeps again when one
  // comes in.
  int Sweep();
  int Count();

 private:
  struct Entry {
    WCHAR path[MAX_PATH];
    BOOL inUse;
    BOOL identified;  // identity holds the made file's
    FileIdentity identity;
  };

  static LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Watch(BOOL on);
  int Find(const WCHAR* path) const;
  void Forget(int index);
  Entry* AddEntry(const WCHAR* path, BOOL inUse);
  BOOL AddStoredEntry(const WCHAR* text);
  BOOL Load();
  BOOL Store() const;

  CRITICAL_SECTION m_lock;  // guards everything below but m_watch
  RecordArray<Entry> m_entries;
  WCHAR m_keyPath[MAX_PATH] = {};  // empty: in memory only
  HWND m_watch = nullptr;          // of the thread that swept last with files waiting
};

// The program's one list.
extern LeftoverFiles TheLeftoverFiles;
