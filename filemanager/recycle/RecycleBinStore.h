// The index of one Recycle Bin folder, "~Recycle.trb": per recycled file
// the hash of its name in the bin, its size and its origin path. One store
// object serves one operation: opened, used, closed. UI thread only.
//
// Layout (little-endian):
//   0  u32 magic 0xEEBBCCAA
//   4  u32 count: entries in use
//   8  u32 capacity: entry slots (256 in a new file, grown by 256)
//   12 u32 total: the sum of the sizes of the entries in use
//   16 capacity x 12 bytes of entries {u32 name hash, u32 size, u32 offset
//      of the origin path}; slots from count on are unused
//   then the origin paths, UTF-16LE with their NULs, in entry order.
// The name hash is Crc32 over the lower-cased UTF-16LE name. A file lies in
// the bin under its origin name, or, when the bin held that name already,
// under "name (N).ext"; the hash is always that of the name in the bin.
// Changes of the table's size go through the rewrite file "~Recycle.trb2",
// which then replaces the index in one step.
//
// Crash safety: a file goes into the bin only after its entry is counted
// in the index (path, entry, then the header), so a process killed at any
// moment leaves every file in its place or in the bin with its entry; an
// entry whose move never happened names no file and is passed over. Appends
// go through the system's cache; Flush makes them durable, once per
// operation, before the operation reports. Once that flush has returned,
// a power loss too leaves every file of the operation in its place or in
// the bin with its entry (a move the storage had not yet kept leaves an
// entry that names no file), as far as the storage keeps its renames (the
// moves, and a rewrite replacing the index). A power loss before it may
// keep the move of a file of the running operation but not its entry: the
// file then lies in the bin, whole, without the origin to restore it to.
#pragma once

#include <windows.h>

constexpr DWORD kRecycleIndexMagic = 0xEEBBCCAA;
constexpr DWORD kRecycleHeaderBytes = 16;
constexpr DWORD kRecycleEntryBytes = 12;
constexpr DWORD kRecycleSlotStep = 256;
constexpr DWORD kRecycleNewIndexBytes = kRecycleHeaderBytes + kRecycleSlotStep * kRecycleEntryBytes;
static_assert(kRecycleNewIndexBytes == 3088, "a new index is 3088 bytes");

// An index whose path area is larger than this is taken for a damaged one
// (it would describe some hundred thousand files).
constexpr DWORD kMaxPathAreaBytes = 64u << 20;

// Bins of up to this many entries have every file measured once per Open;
// larger ones a sample of kSampledEntries first (RecycleBinStore::Purge).
constexpr DWORD kAlwaysMeasuredEntries = 1024;
constexpr DWORD kSampledEntries = 32;

constexpr WCHAR kRecycleIndexName[] = u"~Recycle.trb";
constexpr WCHAR kRecycleRewriteName[] = u"~Recycle.trb2";
// A damaged index is kept under this name when a new one replaces it; a
// later one under "~Recycle (2).bad" and so on, so none is ever lost.
constexpr WCHAR kRecycleDamagedName[] = u"~Recycle.bad";

// The index and the files made beside it: never a recycled file.
BOOL IsRecycleIndexFile(const WCHAR* name);

// Suffixes tried for a name the bin holds already: "name (2).ext" on.
constexpr int kFirstBinSuffix = 2;
constexpr int kLastBinSuffix = 999;
// "stem (suffix).ext" of name into out (MAX_PATH); FALSE when it does not fit.
BOOL MakeSuffixedBinName(const WCHAR* name, int suffix, WCHAR* out);

// The name hash of a file name (any case).
DWORD RecycleNameHash(const WCHAR* name);

class RecycleBinStore {
 public:
  enum class OpenMode {
    ReadOnly,   // look-ups only; a missing or broken index leaves the store inert
    ReadWrite,  // as ReadOnly, and changes
    Create,     // as ReadWrite; a missing or broken index is made anew
  };

  RecycleBinStore();
  ~RecycleBinStore() { Close(); }
  RecycleBinStore(const RecycleBinStore&) = delete;
  RecycleBinStore& operator=(const RecycleBinStore&) = delete;

  // Opens "<binFolder>\~Recycle.trb" and reads its table. An inert store
  // (FALSE) does nothing and reports failure from every operation. An index
  // that cannot be read stays as it is (the last error tells why); one
  // whose content is proven damaged and that is opened with Create is set
  // aside as "~Recycle.bad" (or the first free "~Recycle (N).bad") and
  // replaced by a new, empty one.
  [[nodiscard]] BOOL Open(const WCHAR* binFolder, OpenMode mode);
  void Close();
  BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }

  // Appends the entry of a file about to be moved into the bin as binName
  // (null: under its origin name), counted in the index before the move.
  // FALSE leaves the index as it was (ERROR_DISK_FULL: no room for it).
  [[nodiscard]] BOOL Add(DWORD size, const WCHAR* originPath, const WCHAR* binName = nullptr);
  // Takes back the newest entry (its move did not happen).
  BOOL DropLast();
  // Makes the appends durable; FALSE when the storage failed, now or at an
  // earlier flush since Open (the last error tells why): a flush that
  // failed once is not trusted to have kept anything when a later one
  // succeeds.
  [[nodiscard]] BOOL Flush();
  // The newest entry of the file lying in the bin as name (any case), its
  // origin path into origin (length characters with the NUL; may be null);
  // -1 when there is none.
  int Find(const WCHAR* name, WCHAR* origin, int length) const;
  // The entry's size, its origin path into origin (empty when out of
  // range); 0 for an index out of range.
  DWORD GetEntry(int index, WCHAR* origin, int length) const;
  // The entry's name in the bin into name (MAX_PATH characters); FALSE when
  // it cannot be told.
  BOOL GetBinName(int index, WCHAR* name) const;
  // Removes the entries first..last; FALSE leaves the index as it was.
  [[nodiscard]] BOOL Remove(int first, int last);
  // Deletes the oldest recycled files while the bin holds more than
  // percent of its storage, and drops their entries. What the bin holds is
  // measured on its files, once per Open, whenever the sizes the index
  // claims exceed the limit or may be too small: always in a bin of up to
  // kAlwaysMeasuredEntries entries, and in a larger one when an entry of a
  // sample spread over the table claims less than its file holds.
  BOOL Purge(DWORD percent);
  // As Purge, with the limit in bytes.
  BOOL PurgeTo(ULONGLONG limit);

  int Count() const { return IsOpen() ? static_cast<int>(m_count) : 0; }
  ULONGLONG Total() const { return m_total; }
  const WCHAR* BinFolder() const { return m_binFolder; }

 private:
  struct Entry {
    DWORD hash;
    DWORD size;
    DWORD offset;      // of the origin path in the file
    DWORD pathChars;   // without the NUL
  };

  enum class IndexState {
    Good,
    Damaged,     // read in full, and its content is not an index
    Unreadable,  // the storage failed: nothing is known about the content
  };

  BOOL OpenFile(OpenMode mode);
  BOOL CreateNew();
  // Reads and checks the header, the table and every path.
  IndexState ReadIndex();
  IndexState ReadEntries(DWORD fileSize);
  // Every entry's size becomes that of its file in the bin (0 when gone).
  void MeasureEntries();
  // The size of the entry's file in the bin; FALSE when there is none.
  BOOL FileSizeOf(DWORD index, ULONGLONG* size) const;
  // Whether the sizes the index claims may be too small (see Purge).
  BOOL MayClaimTooLittle();
  // Flushes the index file; a failure is kept in m_flushError.
  void FlushIndex();
  void DropTable();
  BOOL KeepDamagedIndex();
  void DropStaleRewrite();
  BOOL SettleWholeRewrite();
  BOOL ReadAt(DWORD offset, void* data, DWORD bytes) const;
  BOOL WriteAt(HANDLE file, DWORD offset, const void* data, DWORD bytes);
  BOOL WriteHeader(HANDLE file, DWORD count, DWORD capacity, DWORD total);
  static void PackEntry(BYTE* bytes, const Entry& entry, DWORD offset);
  BOOL WriteEntry(HANDLE file, DWORD slot, const Entry& entry, DWORD offset);
  BOOL WriteEntries(HANDLE file, DWORD firstSlot, const Entry* entries, DWORD count, DWORD delta);
  BOOL WriteZeroSlots(HANDLE file, DWORD firstSlot, DWORD capacity);
  BOOL CopyRange(HANDLE target, DWORD targetOffset, DWORD sourceOffset, DWORD bytes);
  BOOL EnsureBuffer();
  // Room in memory for one more entry and a path of pathBytes.
  BOOL ReserveAppend(DWORD pathBytes);
  BOOL Grow();
  // Moves the rewrite file over the index when it was written in full (else
  // drops it) and reads the index again.
  BOOL ReplaceIndex(HANDLE rewrite, BOOL written);
  HANDLE CreateRewriteFile();
  DWORD PathAreaStart() const { return kRecycleHeaderBytes + m_capacity * kRecycleEntryBytes; }
  DWORD PathAreaEnd() const;
  BOOL EntryMatches(int index, const WCHAR* name) const;
  BOOL BinPathOf(int index, WCHAR* path) const;

  WCHAR m_binFolder[MAX_PATH];
  WCHAR m_path[MAX_PATH + 1];  // the index; room for the appended "2"
  HANDLE m_file;
  OpenMode m_mode;
  DWORD m_count;
  DWORD m_capacity;
  ULONGLONG m_total;
  WCHAR PathCharAt(DWORD at, DWORD index) const;

  BOOL m_dirty;      // appends not yet flushed
  DWORD m_flushError;  // of the first flush that failed since Open; 0 none
  BOOL m_measured;   // the entries' sizes are those of their files
  BOOL m_claimsChecked;  // MayClaimTooLittle found the claims plausible
  Entry* m_entries;  // m_count of them
  DWORD m_entryRoom;
  BYTE* m_paths;     // the path area from its start, as far as it is held
  DWORD m_pathBytes;
  DWORD m_pathRoom;
  BYTE* m_buffer;    // transfer buffer of the rewrites
};

// The bin folder of a path: "\~Recycled", or "\<card>\~Recycled" for a path
// on a storage card. FALSE when it does not fit.
BOOL GetRecycleBinFolder(const WCHAR* path, WCHAR* binFolder);

// The most bytes the bin of that folder may hold at percent of its storage;
// 0 when the storage's size cannot be had.
ULONGLONG RecycleLimit(const WCHAR* binFolder, DWORD percent);
