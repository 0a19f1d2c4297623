/*
 * Collects the skins known on the device, chooses the one that suits a screen size, and stores or
 * looks up the skin path for each size. Enumerate fills one list through LoadInfo, first from the
 * registry and then from the built-in table, and the indexes used by Get, Fits and FindBest refer
 * to that list. It does its work once, so the info reader and the skins folder have to be set
 * before it. The list owns its entries, and callers get borrowed pointers. RemoveUnneededDefaults
 * deletes folders from disk on the basis of the same choice.
 */
#include "skin/SkinSetManager.h"

#include "foundation/FileFinder.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"
#include "skin/SkinContext.h"
#include "skin/SkinDocument.h"
#include "skin/SkinInfo.h"
#include "skin/SkinInfoReader.h"

#include <cstdlib>
#include <new>

const DefaultSkin kDefaultSkins[kDefaultSkinCount] = {
    {240, 320, u"\\default"},     {320, 240, u"\\default_land"},     {480, 640, u"\\default_vga"},
    {640, 480, u"\\default_vga_land"}, {240, 240, u"\\default_sq"},  {480, 480, u"\\default_vga_sq"},
    {176, 220, u"\\default_sp"},  {480, 800, u"\\default_wvga"},     {800, 480, u"\\default_wvga_land"},
};
const WCHAR kDefaultSkinFile[] = u"\\default.ts";

namespace {

const WCHAR kInstalledPrefix[] = u"InstSkin";
// Must equal the number of characters in the prefix, as only that many are compared.
const size_t kInstalledPrefixLength = 8;
const int kScreenValueChars = 32;

// The list passes the address of its slot, not the stored pointer, hence the double indirection.
void ReleaseInfo(void* element) { (*static_cast<SkinInfo**>(element))->Release(); }

// Gives names such as W240H320. out must hold kScreenValueChars characters.
void ScreenValueName(int width, int height, WCHAR* out) { swprintf(out, kScreenValueChars, u"W%dH%d", width, height); }

// Only the exact size in this orientation counts: 240 by 320 and 320 by 240 are separate entries.
const DefaultSkin* FindDefault(int width, int height) {
  for (const DefaultSkin& skin : kDefaultSkins) {
    if (skin.width == width && skin.height == height)
      return &skin;
  }
  return nullptr;
}

bool SameSize(int width, int height, int otherWidth, int otherHeight) {
  return width == otherWidth && height == otherHeight;
}

}  // namespace

SkinSetManager::SkinSetManager(SkinContext* context)
    : SkinComponent(context), m_enumerated(0), m_skinsFolder(nullptr), m_infoReader(nullptr), m_skins(&ReleaseInfo) {}

SkinSetManager::~SkinSetManager() {
  m_skins.Clear();
  free(m_skinsFolder);
}

void SkinSetManager::SetInfoReader(SkinInfoReader* reader) {
  if (reader)
    m_infoReader = reader;
}

void SkinSetManager::SetSkinsFolder(const WCHAR* folder) {
  if (!folder)
    return;
  // The old folder is freed only once the copy exists, so running out of memory leaves it in
  // force.
  WCHAR* copy = _wcsdup(folder);
  if (!copy)
    return;
  free(m_skinsFolder);
  m_skinsFolder = copy;
}

// out must hold MAX_PATH characters and is left untouched on failure. The file itself is not
// checked for.
bool SkinSetManager::GetDefaultSkinPath(int width, int height, WCHAR* out) {
  const DefaultSkin* skin = FindDefault(width, height);
  if (!skin || !m_skinsFolder || !out)
    return false;
  // The sum leaves out the terminator, so 259 characters still fit and 260 do not.
  if (wcslen(m_skinsFolder) + wcslen(skin->folder) + wcslen(kDefaultSkinFile) >= MAX_PATH)
    return false;
  wcscpy(out, m_skinsFolder);
  wcscat(out, skin->folder);
  wcscat(out, kDefaultSkinFile);
  return true;
}

bool SkinSetManager::GetSkinPathForScreen(int width, int height, WCHAR* out) {
  if (!out)
    return false;
  out[0] = 0;
  WCHAR name[kScreenValueChars];
  ScreenValueName(width, height, name);
  if (context && ReadRegString(HKEY_LOCAL_MACHINE, context->KeyPath(), name, out, MAX_PATH))
    return true;
  // Cleared again so that a false result leaves an empty string, whatever the registry read did to
  // out.
  out[0] = 0;
  if (!m_skinsFolder)
    return false;
  return GetDefaultSkinPath(width, height, out);
}

void SkinSetManager::SetSkinPathForScreen(int width, int height, const WCHAR* path) {
  if (!path || !context)
    return;
  WCHAR name[kScreenValueChars];
  ScreenValueName(width, height, name);
  WriteRegString(HKEY_LOCAL_MACHINE, context->KeyPath(), name, path);
}

// Returns the list's own entry, which the caller must not release, or null when the file cannot be
// loaded or read.
SkinInfo* SkinSetManager::LoadInfo(const WCHAR* path) {
  if (!m_infoReader || !path)
    return nullptr;
  for (int i = 0; i < m_skins.count; ++i) {
    SkinInfo* known = static_cast<SkinInfo*>(m_skins.items[i]);
    // Compared without case, like Windows file names, so a skin that is both installed and a
    // default is listed once.
    if (_wcsicmp(known->path, path) == 0)
      return known;
  }
  SkinDocument* document = new (std::nothrow) SkinDocument;
  if (!document)
    return nullptr;
  SkinInfo* info = nullptr;
  if (document->Load(path) && m_infoReader->Read(document, &info)) {
    wcsncpy(info->path, path, MAX_PATH - 1);
    if (!m_skins.AppendKeeping(info)) {
      // The list did not take the entry, so its reference is given up here.
      info->Release();
      info = nullptr;
    }
  }
  document->Release();
  return info;
}

void SkinSetManager::EnumerateInstalled() {
  if (!context)
    return;
  RegKey key(context->KeyPath(), HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE))
    return;
  DWORD values = 0;
  if (RegQueryInfoKeyW(key.Handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return;
  for (DWORD i = 0; i < values; ++i) {
    WCHAR name[MAX_PATH];
    // Both sizes are set on each turn because RegEnumValueW overwrites them with the lengths it
    // found.
    DWORD nameChars = MAX_PATH;
    WCHAR path[MAX_PATH + 1] = {};
    // One character less than the zeroed buffer holds, so path stays terminated even if the stored
    // string has no terminator.
    DWORD bytes = MAX_PATH * sizeof(WCHAR);
    DWORD type = 0;
    if (RegEnumValueW(key.Handle(), i, name, &nameChars, nullptr, &type, reinterpret_cast<BYTE*>(path), &bytes) !=
        ERROR_SUCCESS)
      continue;
    // The same key also holds the screen size values such as W240H320; the prefix tells the
    // installed skins apart.
    if (type == REG_SZ && wcsncmp(name, kInstalledPrefix, kInstalledPrefixLength) == 0)
      LoadInfo(path);
  }
}

bool SkinSetManager::Enumerate() {
  if (m_enumerated)
    return true;
  // Installed skins come first and get the lower indexes, so FindBest prefers them to a default of
  // the same exact size.
  EnumerateInstalled();
  WCHAR path[MAX_PATH];
  for (const DefaultSkin& skin : kDefaultSkins) {
    // A default the first run removed is no news for the error stack.
    if (GetDefaultSkinPath(skin.width, skin.height, path) && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
      LoadInfo(path);
  }
  m_enumerated = 1;
  return true;
}

int SkinSetManager::Count() { return m_skins.count; }

bool SkinSetManager::Get(int index, SkinInfo** out) {
  if (!out || index < 0 || index >= m_skins.count)
    return false;
  *out = static_cast<SkinInfo*>(m_skins.items[index]);
  return *out != nullptr;
}

bool SkinSetManager::Fits(int index, int width, int height) {
  SkinInfo* info = nullptr;
  return Get(index, &info) && SameSize(info->width, info->height, width, height);
}

// Takes the first skin of exactly this size, else a large one that fits inside the screen. On
// failure *out is -1.
bool SkinSetManager::FindBest(int width, int height, int* out) {
  if (!out)
    return false;
  Enumerate();
  *out = -1;
  for (int i = 0; i < m_skins.count; ++i) {
    if (Fits(i, width, height)) {
      *out = i;
      return true;
    }
  }
  const SkinInfo* best = nullptr;
  for (int i = 0; i < m_skins.count; ++i) {
    const SkinInfo* info = static_cast<SkinInfo*>(m_skins.items[i]);
    if (info->width > width || info->height > height)
      continue;
    // A candidate must be at least as large both ways to replace the current best. With just the
    // nine defaults loaded, a 600 by 800 screen goes from 240 by 320 to 480 by 640 and ends at 480
    // by 800. On equal sizes the later entry wins.
    if (!best || (info->width >= best->width && info->height >= best->height)) {
      best = info;
      *out = i;
    }
  }
  return best != nullptr;
}

// Keeps the defaults that match the screen or the best skin. A 240 by 320 screen with a skin of
// that size keeps \default, and \default_land too when keepSwapped is set; the other default
// folders are deleted.
void SkinSetManager::RemoveUnneededDefaults() {
  if (!m_skinsFolder)
    return;
  const DWORD version = GetSystemInfoCached().osVersion;
  const bool keepSwapped = version == 0 || IsOsVersion5();
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  int bestWidth = 0;
  int bestHeight = 0;
  int best = -1;
  SkinInfo* info = nullptr;
  // Has to run before the deletions, since it may still need to read the default skins. If nothing
  // fits, the best size stays 0 by 0, which matches no table entry.
  if (FindBest(screenWidth, screenHeight, &best) && Get(best, &info)) {
    bestWidth = info->width;
    bestHeight = info->height;
  }
  for (const DefaultSkin& skin : kDefaultSkins) {
    bool keep = SameSize(skin.width, skin.height, screenWidth, screenHeight) ||
                SameSize(skin.width, skin.height, bestWidth, bestHeight);
    if (keepSwapped)
      keep = keep || SameSize(skin.height, skin.width, screenWidth, screenHeight) ||
             SameSize(skin.height, skin.width, bestWidth, bestHeight);
    if (keep)
      continue;
    WCHAR folder[MAX_PATH];
    // A folder whose path would not fit the buffer is left on disk.
    if (wcslen(m_skinsFolder) + wcslen(skin.folder) >= MAX_PATH)
      continue;
    wcscpy(folder, m_skinsFolder);
    wcscat(folder, skin.folder);
    DeleteTree(folder);
  }
}
