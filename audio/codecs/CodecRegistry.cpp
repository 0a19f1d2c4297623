/*
 * Keeps a table of component rows and a table of plug-in libraries, joined by each row's
 * moduleIndex. Load fills the rows from the registrations, which bring no factories, and then from
 * a built-in table. A create request finds its row, has EnsureBound load the row's library, whose
 * descriptors Merge writes into the rows, and calls the row's factory. Rows are appended but not
 * removed or reordered before destruction, so an index survives a library load while a pointer
 * into the table may not. Public operations that touch the tables take m_lock; the private helpers
 * rely on it being held.
 */
#include "audio/codecs/CodecRegistry.h"

#include <new>

#include <vocel/scopedlock.h>

#include "audio/streams/StreamFactory.h"
#include "foundation/RegKey.h"

namespace {

const WCHAR kFormatsKeyPath[] = u"\\Software\\Tarvo\\Formats";
const WCHAR kGetFormatsExport[] = u"GetFormats";
constexpr DWORD kMediaInfoBlockBytes = 32768;

// Registration subkey names are read into a buffer of this many characters.
constexpr DWORD kSubKeyChars = 32;
// String values are read up to MAX_PATH - 1 characters.
constexpr DWORD kValueChars = MAX_PATH;

// Registry rows own their strings; the arrays free them when cleared.
void DestroyEntry(void* element) {
  // Frees the strings but not the record, so it also serves for a row still on the stack, as in
  // AppendRow. Null members of a half-filled row are fine for free.
  CodecEntry* entry = static_cast<CodecEntry*>(element);
  free(entry->name);
  free(entry->extensions);
}

void DestroyModule(void* element) {
  CodecModule* module = static_cast<CodecModule*>(element);
  if (module->module)
    FreeLibrary(module->module);
  free(module->path);
}

WCHAR* CopyText(const WCHAR* text) {
  return text ? _wcsdup(text) : nullptr;
}

// Characters of a double-NUL list, both final NULs included.
size_t ExtensionListChars(const WCHAR* list) {
  // Steps from text to text until it meets an empty one, then counts that last NUL. "mp3\0wav\0\0"
  // advances 4 and 4 characters and gives 9; an empty list gives 1.
  const WCHAR* at = list;
  while (*at)
    at += wcslen(at) + 1;
  return static_cast<size_t>(at - list) + 1;
}

WCHAR* CopyExtensionList(const WCHAR* list) {
  if (!list)
    return nullptr;
  const size_t chars = ExtensionListChars(list);
  WCHAR* copy = static_cast<WCHAR*>(malloc(chars * sizeof(WCHAR)));
  if (copy)
    memcpy(copy, list, chars * sizeof(WCHAR));
  return copy;
}

// "mp3;wav" -> "mp3\0wav\0\0".
WCHAR* ExtensionListFromText(const WCHAR* text) {
  const size_t length = wcslen(text);
  // calloc supplies both closing NULs: "mp3;wav" has 7 characters and gets 9, of which the loop
  // writes the first 7.
  WCHAR* list = static_cast<WCHAR*>(calloc(length + 2, sizeof(WCHAR)));
  if (!list)
    return nullptr;
  for (size_t i = 0; i < length; ++i)
    list[i] = text[i] == u';' ? u'\0' : text[i];
  return list;
}

// Whether the double-NUL list holds the extension of length characters at
// ext (which need not end there), without regard to case.
bool ListHoldsExtension(const WCHAR* list, const WCHAR* ext, size_t length) {
  if (!list || !ext)
    return false;
  for (const WCHAR* at = list; *at; at += wcslen(at) + 1) {
    // The lengths must agree as well, or "mp" would match the first two letters of "mp3".
    if (wcslen(at) == length && _wcsnicmp(at, ext, length) == 0)
      return true;
  }
  return false;
}

bool ListHoldsExtension(const WCHAR* list, const WCHAR* ext) {
  return ext && ListHoldsExtension(list, ext, wcslen(ext));
}

// Copies a double-NUL list into a buffer of capacity characters, dropping
// the extensions that do not fit whole.
void CopyExtensionsInto(WCHAR* out, size_t capacity, const WCHAR* list) {
  size_t used = 0;
  for (const WCHAR* at = list; at && *at; at += wcslen(at) + 1) {
    const size_t length = wcslen(at);
    // The 2 covers this text's NUL and the list's closing NUL. With capacity 9, "mp3" needs 0 + 3
    // + 2 = 5 and "wav" then 4 + 3 + 2 = 9, so both fit; with capacity 8 the copy ends after
    // "mp3".
    if (used + length + 2 > capacity)
      break;
    memcpy(out + used, at, (length + 1) * sizeof(WCHAR));
    used += length + 1;
  }
  out[used] = 0;
  if (used + 1 < capacity)
    out[used + 1] = 0;
}

constexpr WCHAR kHttpPrefix[] = u"http://";
constexpr size_t kHttpPrefixChars = 7;

// The extension of path: the text after its last '.', the whole path when
// it has none. An "http://" address ends before its query ('?') or
// fragment ('#'): "a.ogg?x=1" is an ogg. Its length into *length.
const WCHAR* ExtensionOf(const WCHAR* path, size_t* length) {
  *length = 0;
  if (!path)
    return nullptr;
  size_t end = wcslen(path);
  if (_wcsnicmp(path, kHttpPrefix, kHttpPrefixChars) == 0)
    end = wcscspn(path, u"?#");
  const WCHAR* extension = path;
  for (size_t i = end; i > 0; --i) {
    if (path[i - 1] == u'.') {
      extension = path + i;
      break;
    }
  }
  *length = static_cast<size_t>(path + end - extension);
  return extension;
}

// One new zeroed record at the end, or null with the list unchanged:
// RecordArray::Add empties a list it cannot grow, and the registry must
// never lose rows (or the libraries that bound rows point into).
template <typename T>
T* AppendKeepingRows(RecordArray<T>* list) {
  // Growth may move the block, so pointers and references into the list are stale afterwards. The
  // capacity is saved because the call receives its address and could have changed it before
  // failing.
  const int capacity = list->capacity;
  void* grown = GrowArray(list->growStep, list->items, 1, sizeof(T), &list->count, &list->capacity);
  if (!grown) {
    list->capacity = capacity;
    return nullptr;
  }
  list->items = static_cast<T*>(grown);
  return list->items + list->count - 1;
}

}  // namespace

const WCHAR* GetFormatsKeyPath() {
  return kFormatsKeyPath;
}

CodecRegistry* CreateCodecRegistry() {
  return new (std::nothrow) CodecRegistry();
}

CodecRegistry::CodecRegistry() : m_refCount(1), m_entries(DestroyEntry), m_modules(DestroyModule) {
  InitializeCriticalSection(&m_lock);
}

CodecRegistry::~CodecRegistry() {
  DeleteCriticalSection(&m_lock);
  // Libraries go first: their rows' factories point into them.
  m_modules.Clear();
  m_entries.Clear();
}

LONG CodecRegistry::AddRef() {
  return InterlockedIncrement(&m_refCount);
}

LONG CodecRegistry::Release() {
  // The last Release also unloads the plug-in libraries through the destructor, so objects made by
  // plug-in factories must be gone before it.
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}

// Registrations come first so that Merge can complete a registered row of the same name and type
// from the built-in table instead of adding a second one. A missing registration key still counts
// as success.
BOOL CodecRegistry::Load(const WCHAR* keyPath, GetFormatsFn builtin) {
  device::ScopedLock hold(&m_lock);
  BOOL loaded = FALSE;
  if (keyPath && ReadRegistrations(keyPath))
    loaded = TRUE;
  if (builtin && Merge(builtin, -1))
    loaded = TRUE;
  return loaded;
}

BOOL CodecRegistry::ReadRegistrations(const WCHAR* keyPath) {
  RegKey formats(keyPath, HKEY_LOCAL_MACHINE);
  if (!formats.Open(nullptr, FALSE))
    return TRUE;  // nothing registered
  WCHAR subKey[kSubKeyChars];
  for (DWORD index = 0;; ++index) {
    DWORD chars = kSubKeyChars;
    if (!formats.EnumSubKey(index, subKey, &chars))
      break;
    BOOL allocated = TRUE;
    // The return value is not needed: an incomplete registration is passed over, while exhausted
    // memory ends the enumeration with the rows read so far kept.
    ReadRegistration(keyPath, subKey, &allocated);
    if (!allocated)
      return FALSE;
  }
  return TRUE;
}

// One component's subkey. A registration that lacks a required value adds
// no component; *allocated turns false only when memory ran out.
BOOL CodecRegistry::ReadRegistration(const WCHAR* keyPath, const WCHAR* subKey, BOOL* allocated) {
  RegKey* key = new (std::nothrow) RegKey(keyPath, HKEY_LOCAL_MACHINE);
  if (!key) {
    *allocated = FALSE;
    return FALSE;
  }
  WCHAR library[kValueChars];
  WCHAR name[kValueChars];
  WCHAR extensions[kValueChars];
  DWORD iconId = 0;
  DWORD type = 0;
  BOOL added = FALSE;
  if (key->Open(subKey, FALSE) && key->QueryString(u"Dll", library, kValueChars)) {
    // The library is listed before the other values are checked. It may end up without rows, which
    // costs no load, since BindModule is reached through a row.
    const int moduleIndex = FindOrAddModule(library);
    if (moduleIndex < 0) {
      *allocated = FALSE;
    } else if (key->QueryString(u"Name", name, kValueChars) &&
               key->QueryString(u"Ext", extensions, kValueChars)) {
      if (!key->QueryDword(u"Icon", &iconId))
        iconId = 0;
      if (key->QueryDword(u"Codec", &type)) {
        WCHAR* list = ExtensionListFromText(extensions);
        // The row is made without extensions because list is already an allocation of its own: the
        // new last row takes it over, and without a row it is freed here.
        added = list && AppendRow(name, nullptr, type, iconId, moduleIndex);
        if (added)
          m_entries.items[m_entries.count - 1].extensions = list;
        else
          free(list);
        if (!added)
          *allocated = FALSE;
      }
    }
  }
  delete key;
  return added;
}

int CodecRegistry::FindOrAddModule(const WCHAR* path) {
  // Paths are compared as text without regard to case, so registrations that spell a library alike
  // share one index and one load.
  for (int i = 0; i < m_modules.count; ++i) {
    if (_wcsicmp(m_modules.items[i].path, path) == 0)
      return i;
  }
  WCHAR* copy = CopyText(path);
  if (!copy)
    return -1;
  CodecModule* slot = AppendKeepingRows(&m_modules);
  if (!slot) {
    free(copy);
    return -1;
  }
  slot->path = copy;
  return m_modules.count - 1;
}

// Appends a row with copies of the texts; on failure nothing changes.
BOOL CodecRegistry::AppendRow(const WCHAR* name, const WCHAR* extensions, DWORD type, DWORD iconId,
                              int moduleIndex) {
  // The row is completed on the stack first, so a failed copy or growth has just these strings to
  // free.
  CodecEntry row{};
  row.name = CopyText(name);
  row.extensions = CopyExtensionList(extensions);
  if ((name && !row.name) || (extensions && !row.extensions)) {
    DestroyEntry(&row);
    return FALSE;
  }
  row.type = type;
  row.iconId = iconId;
  row.moduleIndex = moduleIndex;
  CodecEntry* slot = AppendKeepingRows(&m_entries);
  if (!slot) {
    DestroyEntry(&row);
    return FALSE;
  }
  *slot = row;
  return TRUE;
}

// Completes the row that has a descriptor's name and type, or appends one for an unknown
// component. moduleIndex is -1 for the built-in table. A source that offers nothing counts as
// success, a negative count does not, and descriptors merged before a failure stay.
BOOL CodecRegistry::Merge(GetFormatsFn getFormats, int moduleIndex) {
  const CodecDescriptor* descriptors = nullptr;
  int count = 0;
  if (!getFormats(&descriptors, &count, static_cast<DWORD>(moduleIndex)) || !descriptors || count == 0)
    return TRUE;
  if (count < 0)
    return FALSE;
  for (int i = 0; i < count; ++i) {
    const CodecDescriptor& descriptor = descriptors[i];
    if (!descriptor.name)
      continue;  // a component without a name can never be asked for
    int row = FindRowByName(descriptor.name, descriptor.type);
    if (row >= 0 && m_entries.items[row].factory)
      continue;  // the first source that supplied a factory wins
    if (row < 0) {
      // A blank row is enough, as FillRow sets its fields below. Work goes on by index because
      // this append may move the rows.
      if (!AppendRow(nullptr, nullptr, 0, 0, moduleIndex))
        return FALSE;
      row = m_entries.count - 1;
    }
    if (!FillRow(row, descriptor, moduleIndex))
      return FALSE;
  }
  return TRUE;
}

BOOL CodecRegistry::FillRow(int row, const CodecDescriptor& descriptor, int moduleIndex) {
  CodecEntry& entry = m_entries.items[row];
  // Both copies are made before an old string is freed, so a failed allocation leaves the row as
  // it was.
  WCHAR* name = CopyText(descriptor.name);
  WCHAR* extensions = CopyExtensionList(descriptor.extensions);
  if (!name || (descriptor.extensions && !extensions)) {
    free(name);
    free(extensions);
    return FALSE;
  }
  free(entry.name);
  entry.name = name;
  // A descriptor without extensions leaves the registered list in place.
  if (extensions) {
    free(entry.extensions);
    entry.extensions = extensions;
  }
  entry.type = descriptor.type;
  entry.iconId = descriptor.iconId;
  entry.factory = descriptor.factory;
  // The row now follows the source of its factory, even if the registration named another library.
  // A row completed from the built-in table gets -1, and EnsureBound then loads nothing for it.
  entry.moduleIndex = moduleIndex;
  return TRUE;
}

// Loads a library once and merges what it offers. A library that loaded but
// lacks the export stays loaded, and its rows keep no factory.
BOOL CodecRegistry::BindModule(int moduleIndex) {
  // This reference stays valid across Merge, which appends to m_entries but not to m_modules.
  CodecModule& module = m_modules.items[moduleIndex];
  // TRUE means the library is loaded, not that a factory exists: after a missing export the first
  // call answers FALSE and later ones TRUE, so the create methods test the factory too.
  if (module.module)
    return TRUE;
  module.module = LoadLibraryW(module.path);
  // The handle stays null, so the next request tries the load again.
  if (!module.module)
    return FALSE;
  GetFormatsFn getFormats = reinterpret_cast<GetFormatsFn>(GetProcAddressW(module.module, kGetFormatsExport));
  if (!getFormats)
    return FALSE;
  return Merge(getFormats, moduleIndex);
}

BOOL CodecRegistry::EnsureBound(int row) {
  const int moduleIndex = m_entries.items[row].moduleIndex;
  if (moduleIndex < 0 || moduleIndex >= m_modules.count)
    return TRUE;
  return BindModule(moduleIndex);
}

// Type and name must both match, so components of different types may share a name. Case counts,
// and among duplicates the first row wins.
int CodecRegistry::FindRowByName(const WCHAR* name, DWORD type) const {
  for (int i = 0; i < m_entries.count; ++i) {
    const CodecEntry& entry = m_entries.items[i];
    if (entry.type == type && entry.name && wcscmp(entry.name, name) == 0)
      return i;
  }
  return -1;
}

int CodecRegistry::FindRowByExtension(const WCHAR* ext, DWORD type) const {
  return ext ? FindRowByExtension(ext, wcslen(ext), type) : -1;
}

int CodecRegistry::FindRowByExtension(const WCHAR* ext, size_t length, DWORD type) const {
  for (int i = 0; i < m_entries.count; ++i) {
    const CodecEntry& entry = m_entries.items[i];
    if (entry.type == type && ListHoldsExtension(entry.extensions, ext, length))
      return i;
  }
  return -1;
}

int CodecRegistry::FindRowByPath(const WCHAR* path, DWORD type) const {
  size_t length = 0;
  const WCHAR* extension = ExtensionOf(path, &length);
  return FindRowByExtension(extension, length, type);
}

BOOL CodecRegistry::CreateCodec(void** out, const WCHAR* path, const WCHAR* name, DWORD type) {
  if (!out || (!path && !name))
    return FALSE;
  *out = nullptr;
  device::ScopedLock hold(&m_lock);
  // A given name decides alone: path is not tried when the name is unknown.
  const int row = name ? FindRowByName(name, type) : FindRowByPath(path, type);
  if (row < 0 || !EnsureBound(row))
    return FALSE;
  // Binding may have moved the rows; the index still names the same one.
  const CodecEntry& entry = m_entries.items[row];
  if (!entry.factory)
    return FALSE;
  // Success needs an object as well as the factory's TRUE. The lock is still held, so other
  // threads cannot move the row or the table during the call.
  return entry.factory(out, &entry, m_entries.items) && *out;
}

BOOL CodecRegistry::CreateDecoder(Decoder** out, const WCHAR* path, const WCHAR* name) {
  // Starts null because CreateCodec returns without writing when path and name are both null. A
  // null out is passed on as null and refused there.
  void* object = nullptr;
  const BOOL created = CreateCodec(out ? &object : nullptr, path, name, kCodecTypeDecoder);
  if (out)
    *out = static_cast<Decoder*>(object);
  return created;
}

BOOL CodecRegistry::CreateEncoder(Encoder** out, const WCHAR* path, const WCHAR* name) {
  void* object = nullptr;
  const BOOL created = CreateCodec(out ? &object : nullptr, path, name, kCodecTypeEncoder);
  if (out)
    *out = static_cast<Encoder*>(object);
  return created;
}

BOOL CodecRegistry::CreateFilter(AudioFilter** out, const WCHAR* name) {
  if (!out || !name)
    return FALSE;
  *out = nullptr;
  device::ScopedLock hold(&m_lock);
  const int row = FindRowByName(name, kCodecTypeFilter);
  if (row < 0 || !EnsureBound(row))
    return FALSE;
  const CodecEntry& entry = m_entries.items[row];
  if (!entry.factory)
    return FALSE;
  // The factory writes to a local, so *out stays null unless the call both succeeds and delivers
  // an object.
  void* object = nullptr;
  if (!entry.factory(&object, &entry, nullptr) || !object)
    return FALSE;
  *out = static_cast<AudioFilter*>(object);
  return TRUE;
}

int CodecRegistry::GetCount() {
  device::ScopedLock hold(&m_lock);
  return m_entries.count;
}

void CodecRegistry::CopyRow(int row, CodecInfo* out) const {
  const CodecEntry& entry = m_entries.items[row];
  *out = CodecInfo{};
  // The zeroed copy supplies the closing NUL when a name is cut to 259 characters.
  if (entry.name)
    wcsncpy(out->name, entry.name, kCodecNameChars - 1);
  CopyExtensionsInto(out->extensions, kCodecExtensionChars, entry.extensions);
  out->type = entry.type;
  out->iconId = entry.iconId;
  out->moduleIndex = entry.moduleIndex;
  out->hasFactory = entry.factory != nullptr;
}

BOOL CodecRegistry::GetEntry(CodecInfo* out, int index) {
  if (!out)
    return FALSE;
  device::ScopedLock hold(&m_lock);
  if (index < 0 || index >= m_entries.count) {
    *out = CodecInfo{};
    return FALSE;
  }
  CopyRow(index, out);
  return TRUE;
}

BOOL CodecRegistry::AnswerRow(int row, CodecInfo* out, int* index) const {
  if (index)
    *index = row;
  if (out) {
    if (row >= 0)
      CopyRow(row, out);
    else
      *out = CodecInfo{};
  }
  return row >= 0;
}

BOOL CodecRegistry::FindByName(const WCHAR* name, CodecInfo* out, int* index) {
  device::ScopedLock hold(&m_lock);
  int row = -1;
  // Unlike FindRowByName this ignores the type, so components sharing a name are answered by
  // whichever row comes first.
  for (int i = 0; name && i < m_entries.count && row < 0; ++i) {
    if (m_entries.items[i].name && wcscmp(m_entries.items[i].name, name) == 0)
      row = i;
  }
  return AnswerRow(row, out, index);
}

BOOL CodecRegistry::FindByExtension(const WCHAR* ext, DWORD type, CodecInfo* out, int* index) {
  device::ScopedLock hold(&m_lock);
  const int row = ext ? FindRowByExtension(ext, type) : -1;
  return AnswerRow(row, out, index);
}

namespace {

HICON LoadSmallIcon(HMODULE module, DWORD iconId) {
  // Loaded without LR_SHARED, so the icon belongs to the caller, who ends it with DestroyIcon.
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

}  // namespace

HICON CodecRegistry::LoadIcon(const WCHAR* ext, WCHAR* modulePathOut, DWORD* iconIdOut) {
  if (!ext)
    return nullptr;
  device::ScopedLock hold(&m_lock);
  int libraryRow = -1;
  // Walks rows of every type in table order. When the program lacks the icon, a built-in row lets
  // the search go on, while a row with a library ends it.
  for (int i = 0; i < m_entries.count && libraryRow < 0; ++i) {
    const CodecEntry& entry = m_entries.items[i];
    if (entry.iconId == 0 || !ListHoldsExtension(entry.extensions, ext))
      continue;
    if (iconIdOut)
      *iconIdOut = entry.iconId;
    // The program's own icon of the same id is preferred.
    if (HICON icon = LoadSmallIcon(nullptr, entry.iconId)) {
      if (modulePathOut)
        GetModuleFileNameW(nullptr, modulePathOut, MAX_PATH);
      return icon;
    }
    if (entry.moduleIndex >= 0)
      libraryRow = i;
  }
  if (libraryRow < 0 || !EnsureBound(libraryRow))
    return nullptr;
  const CodecEntry& entry = m_entries.items[libraryRow];
  const CodecModule& module = m_modules.items[entry.moduleIndex];
  HICON icon = LoadSmallIcon(module.module, entry.iconId);
  if (icon && modulePathOut) {
    wcsncpy(modulePathOut, module.path, MAX_PATH - 1);
    modulePathOut[MAX_PATH - 1] = 0;
  }
  return icon;
}

BOOL CodecRegistry::ReadMediaInfo(const WCHAR* path, MediaInfo* out) {
  if (!path || !out)
    return FALSE;
  memset(out, 0, sizeof *out);
  // CreateDecoder below takes m_lock again on this thread, which a critical section permits its
  // owner.
  device::ScopedLock hold(&m_lock);
  Stream* stream = nullptr;
  // Blocks of 32 KB read on this thread: decoders may parse the header in
  // place through GetBuffer.
  if (OpenReadStream(&stream, path, kMediaInfoBlockBytes, 0, FALSE) != 0)
    return FALSE;
  Decoder* decoder = nullptr;
  BOOL opened = FALSE;
  if (CreateDecoder(&decoder, path, nullptr)) {
    opened = decoder->Open(stream, out);
    // The decoder goes before the stream, because it may use its input until it is released.
    decoder->Release();
  }
  stream->Release();
  return opened;
}
