// Enumerating a file-system folder.

#include "filemanager/items/FileSystemEnumerator.h"

#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleBinStore.h"
#include "filemanager/items/ShellAllocator.h"
#include "filemanager/items/ShellFolder.h"
#include "filemanager/items/ShellItem.h"
#include "filemanager/items/ShellLibrary.h"
#include "filemanager/items/ZipFolderSupport.h"

#include <cstring>
#include <new>

namespace {

// Lists a file-system folder one item at a time by running a find-file search and turning the
// entries that pass the filters into shell items. Create builds the object and starts the search;
// each Next call tests the waiting entry, makes an item from it and only then moves the search on.
// m_findData holds that waiting entry and means something only while m_search is open, so a closed
// search is also the end of the list. m_path is shared scratch space: the part before m_nameAt
// stays fixed, while the search pattern, the callback's folder path and an item's full path are
// written in turn behind it.
bool IsFolder(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The text after the entry's last '.', or null.
const WCHAR* ExtensionOf(const WCHAR* name) {
  // A name ending in a dot gives an empty string, not null: "a." has an extension of no
  // characters, "a" has none.
  const WCHAR* dot = wcsrchr(name, u'.');
  return dot ? dot + 1 : nullptr;
}

// "x.dll", "x.cpl" and "x.drv" are the system's.
bool HasSystemExtension(const WCHAR* name) {
  const WCHAR* extension = ExtensionOf(name);
  return extension && (_wcsicmp(extension, u"dll") == 0 || _wcsicmp(extension, u"cpl") == 0 ||
                       _wcsicmp(extension, u"drv") == 0);
}

DWORD ExclusionMask(DWORD flags) {
  // Compared with the whole constant, so that every bit of it must be set before the exclusions
  // are dropped.
  if ((flags & kEnumNoExclusion) == kEnumNoExclusion)
    return 0;
  // The mask is built from what the caller did not ask for: each missing flag adds the attributes
  // that then keep an entry out.
  DWORD mask = 0;
  if (!(flags & kEnumRom))
    mask |= FILE_ATTRIBUTE_INROM | FILE_ATTRIBUTE_ROMMODULE;
  if (!(flags & kEnumReadOnly))
    mask |= FILE_ATTRIBUTE_READONLY;
  if (!(flags & kEnumHidden))
    mask |= FILE_ATTRIBUTE_HIDDEN;
  if (!(flags & kEnumSystem))
    mask |= FILE_ATTRIBUTE_SYSTEM;
  if (!(flags & kEnumFolders))
    mask |= FILE_ATTRIBUTE_DIRECTORY;
  return mask;
}

bool IsRecycleFolder(const ShellItem* folder) {
  // The hidden bit is tested first, so a visible folder that merely has the bin's name is treated
  // as an ordinary one.
  if (!(folder->attributes & FILE_ATTRIBUTE_HIDDEN))
    return false;
  WCHAR title[MAX_PATH];
  folder->folder->GetDisplayNameOf(folder, kDisplayTitle, title, MAX_PATH);
  return _wcsicmp(title, kRecycleFolderName) == 0;
}

}  // namespace

FileSystemEnumerator* FileSystemEnumerator::Create(ShellItem* folder, DWORD flags, uintptr_t extra,
                                                   uintptr_t userValue) {
  if (!folder)
    return nullptr;
  // A failed allocation comes back as null here, not as an exception, and becomes Create's null
  // result.
  FileSystemEnumerator* enumerator = new (std::nothrow) FileSystemEnumerator(folder, flags, extra, userValue);
  if (!enumerator)
    return nullptr;
  if ((flags & kEnumPatternList) && !enumerator->CopyPatternList(reinterpret_cast<const WCHAR*>(extra))) {
    delete enumerator;
    return nullptr;
  }
  // The result is not passed on: a folder that cannot be searched still gives an enumerator, whose
  // Next finds no open search and returns -1.
  enumerator->Reset();
  return enumerator;
}

FileSystemEnumerator::FileSystemEnumerator(ShellItem* folder, DWORD flags, uintptr_t extra, uintptr_t userValue)
    : m_folder(folder),
      m_flags(flags),
      m_callback(nullptr),
      m_userValue(userValue),
      m_patterns(nullptr),
      m_typeFilter(nullptr),
      m_search(INVALID_HANDLE_VALUE),
      m_findData(),
      m_path(),
      m_nameAt(0),
      m_excluded(ExclusionMask(flags)),
      m_foldersOnly((flags & kEnumFolders) && !(flags & kEnumFiles)),
      m_zipAsFolders(false),
      m_recycleFolder(IsRecycleFolder(folder)) {
  ZipFolderSupport* zip = GetZipFolderSupport();
  // Archives count as folders only when the caller wants folders, asks for archives among them and
  // the ZIP support is switched on. The answer is fixed here for the enumerator's life.
  m_zipAsFolders = (flags & kEnumFolders) && (flags & kEnumZipAsFolders) && zip && zip->IsEnabled();
  // extra has a single meaning per enumerator. A pattern list goes before a callback and a
  // callback before a type filter; the list itself is copied by Create, which can report a failed
  // allocation.
  if (!(flags & kEnumPatternList)) {
    if (flags & kEnumCallback)
      m_callback = reinterpret_cast<EnumCallback>(extra);
    else if (flags & kEnumTypeFilter)
      m_typeFilter = reinterpret_cast<const TypeFilterEntry*>(extra);
  }
  // The folder's path and '\'; a path that leaves no room for a name
  // cannot be listed (m_nameAt stays 0).
  if (GetItemPath(folder, m_path, MAX_PATH)) {
    size_t length = wcslen(m_path);
    if (length == 0 || m_path[length - 1] != u'\\')
      m_path[length++] = u'\\';
    // Room is needed for at least one character and the terminator. With a MAX_PATH of 260 a
    // prefix of 258 characters still works: '*' goes to index 258 and the null to 259.
    if (length + 1 < MAX_PATH)
      m_nameAt = length;
  }
}

FileSystemEnumerator::~FileSystemEnumerator() {
  CloseSearch();
  delete[] m_patterns;
}

// The caller's list is copied and lowered here, not in place: it may be
// constant, and it stays the caller's.
bool FileSystemEnumerator::CopyPatternList(const WCHAR* patterns) {
  if (!patterns)
    return true;
  size_t length = 0;
  // The list is a run of null-terminated strings closed by an empty one. For "*.txt", "*.doc" the
  // length becomes 6 + 6 = 12, and the closing null sits at index 12, hence the allocation of
  // length + 1 and the copy up to and including length.
  while (patterns[length])
    length += wcslen(patterns + length) + 1;
  m_patterns = new (std::nothrow) WCHAR[length + 1];
  if (!m_patterns)
    return false;
  for (size_t i = 0; i <= length; ++i)
    m_patterns[i] = towlower(patterns[i]);
  return true;
}

void FileSystemEnumerator::CloseSearch() {
  if (m_search != INVALID_HANDLE_VALUE)
    FindClose(m_search);
  // Marks the handle as gone, so that a second call, or the destructor after the search has ended,
  // does not close it twice.
  m_search = INVALID_HANDLE_VALUE;
}

HRESULT FileSystemEnumerator::Reset() {
  // The old search is closed before the path is tested, so after a failed Reset no entries of an
  // earlier search can still be handed out.
  CloseSearch();
  if (!m_nameAt)
    return -1;
  // Overwrites whatever name or cut the last item or callback left behind the folder's path.
  m_path[m_nameAt] = u'*';
  m_path[m_nameAt + 1] = 0;
  m_search = FindFirstFileW(m_path, &m_findData);
  return m_search == INVALID_HANDLE_VALUE ? -1 : 0;
}

bool FileSystemEnumerator::IsZipFolder(const WIN32_FIND_DATAW& entry) const {
  if (!m_zipAsFolders || m_recycleFolder)
    return false;
  const WCHAR* dot = wcsrchr(entry.cFileName, u'.');
  ZipFolderSupport* zip = GetZipFolderSupport();
  return dot && zip && zip->IsArchive(dot);
}

bool FileSystemEnumerator::Wants(const WIN32_FIND_DATAW& entry, bool* stop) {
  const bool folder = IsFolder(entry);
  const bool hidden = (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  // A folder the caller wants is spared the attribute test: a read-only folder is listed even
  // where read-only files are kept out. Hidden folders are dealt with by the next test.
  if ((entry.dwFileAttributes & m_excluded) && !(folder && (m_flags & kEnumFolders)))
    return false;
  // The recycle folder is left out by name even when hidden entries are asked for.
  if (folder && hidden && ((m_excluded & FILE_ATTRIBUTE_HIDDEN) || _wcsicmp(entry.cFileName, kRecycleFolderName) == 0))
    return false;
  // The index file, system extension and pattern tests apply when files may be listed. In a
  // folders-only listing a file gets in only as an archive or through the type filter.
  if (!m_foldersOnly) {
    if (m_recycleFolder && IsRecycleIndexFile(entry.cFileName))
      return false;
    if (!(m_flags & kEnumSystem) && HasSystemExtension(entry.cFileName))
      return false;
    // Patterns pick files: a folder that is wanted is listed whatever its
    // name, or no folder could ever be opened under a file pattern.
    if (m_patterns && !(folder && (m_flags & kEnumFolders)) && !MatchPatternList(m_patterns, entry.cFileName))
      return false;
  } else if (!folder) {
    bool filterHit = m_typeFilter && LookupTypeFilter(ExtensionOf(entry.cFileName), m_typeFilter) != kNoFilterIcon;
    if (!IsZipFolder(entry) && !filterHit)
      return false;
  }
  // Asked last, so the callback sees only entries that passed all the other tests. 0 passes the
  // entry over, -1 ends the whole enumeration and any other value lists it.
  if (m_callback) {
    m_path[m_nameAt] = 0;  // the callback sees the folder with its '\'
    int verdict = m_callback(m_path, &entry, m_userValue);
    if (verdict == -1)
      *stop = true;
    return verdict != 0 && verdict != -1;
  }
  return true;
}

ShellItem* FileSystemEnumerator::MakeItem(const WIN32_FIND_DATAW& entry) {
  const bool absolute = (m_flags & kEnumAbsolute) != 0;
  const WCHAR* name = entry.cFileName;
  if (absolute) {
    size_t length = wcslen(entry.cFileName);
    // The terminator must fit too: after a prefix of 11 characters a name may have 248, which puts
    // the null at index 259.
    if (m_nameAt + length >= MAX_PATH)
      return nullptr;  // its full path cannot be written: pass it over
    // Copies length + 1 characters, so the null comes along and cuts off what a longer earlier
    // name left in m_path.
    std::memcpy(m_path + m_nameAt, entry.cFileName, (length + 1) * sizeof(WCHAR));
    name = m_path;
  }
  ShellItem* item = MakeShellItem(name, &entry, m_folder, absolute ? TRUE : FALSE, FALSE);
  if (!item)
    return nullptr;
  if (m_recycleFolder)
    item->attributes |= kItemRecycled;
  // The icon from the type filter replaces the item's own, and kItemOwnIcon marks that. Folders
  // keep the icon they were made with.
  if (m_typeFilter && !IsFolder(entry)) {
    WORD icon = LookupTypeFilter(ExtensionOf(entry.cFileName), m_typeFilter);
    if (icon != kNoFilterIcon) {
      item->icon = icon;
      item->attributes |= kItemOwnIcon;
    }
  }
  item->imageBase = m_folder->imageBase;
  return item;
}

void FileSystemEnumerator::Advance() {
  // Any failure, the normal end of the folder included, closes the search, and that is what ends
  // the loop in Next.
  if (!FindNextFileW(m_search, &m_findData))
    CloseSearch();
}

// Gives one item per call whatever count is passed, and leaves fetched unwritten. A result of 0
// can come with a null item, so callers must test both.
HRESULT FileSystemEnumerator::Next(ULONG, ShellItem** item, ULONG*) {
  if (!item)
    return -1;
  *item = nullptr;
  if (m_flags & kEnumParentItem) {
    // Cleared on the first call, so the parent entry is offered at most once and before anything
    // from the search. The root has no parent, and a listing without files gets no such entry
    // either.
    m_flags &= ~kEnumParentItem;
    if ((m_flags & kEnumFiles) && !(m_folder->flags & kItemRoot)) {
      *item = MakeParentItem(m_folder, (m_flags & kEnumAbsolute) ? TRUE : FALSE);
      return 0;
    }
  }
  while (m_search != INVALID_HANDLE_VALUE) {
    bool stop = false;
    bool wanted = Wants(m_findData, &stop);
    if (stop) {
      CloseSearch();
      return -1;
    }
    if (!wanted) {
      Advance();
      continue;
    }
    *item = MakeItem(m_findData);  // null when out of memory: still a step
    // Must follow MakeItem, because the next entry is read into the same m_findData.
    Advance();
    return 0;
  }
  return -1;
}

HRESULT FileSystemEnumerator::Skip(ULONG count) {
  return SkipItems(this, count);
}

HRESULT FileSystemEnumerator::Release() {
  // The object frees itself, closing the search and the pattern copy with it; the pointer must not
  // be used afterwards.
  delete this;
  return 0;
}
