// SHGetFileInfoW: icons of the system image lists and type names.

#include "file/PathSeparators.h"
#include "shell/FileTypeRegistry.h"
#include "shell/SystemImageList.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

using namespace platform;
using namespace platform::shell;

namespace {

// Type names are at most this long: callers keep them in 32 characters.
constexpr size_t kMaxTypeName = 31;

// One row of the fallback table; the icon and the name are used independently of each other.
struct KnownType {
  const char16_t* extension;  // lower case, with the dot
  const char16_t* typeName;   // null: "EXT File"
  SystemIcon icon;
};

// The device's own table, for types no registration describes.
const KnownType kKnownTypes[] = {
    {u".wav", u"Wave Sound", kIconAudio},        {u".mp3", u"MP3 Audio", kIconAudio},
    {u".ogg", u"OGG Vorbis Audio", kIconAudio},  {u".wma", u"WMA Audio", kIconAudio},
    {u".amr", u"AMR Audio", kIconAudio},         {u".mid", nullptr, kIconAudio},
    {u".midi", nullptr, kIconAudio},             {u".aac", nullptr, kIconAudio},
    {u".m4a", nullptr, kIconAudio},              {u".flac", nullptr, kIconAudio},
    {u".jpg", u"JPEG Image", kIconPicture},      {u".jpeg", u"JPEG Image", kIconPicture},
    {u".gif", u"GIF Image", kIconPicture},       {u".bmp", u"Bitmap Image", kIconPicture},
    {u".png", u"PNG Image", kIconPicture},       {u".2bp", u"2bpp Image", kIconPicture},
    {u".txt", u"Text Document", kIconDocument},  {u".doc", u"Document", kIconDocument},
    {u".psw", u"Document", kIconDocument},       {u".pwd", u"Document", kIconDocument},
    {u".xls", u"Spreadsheet", kIconDocument},    {u".pwi", u"Ink Note", kIconDocument},
    {u".rtf", nullptr, kIconDocument},           {u".xml", nullptr, kIconDocument},
    {u".ini", nullptr, kIconDocument},           {u".log", nullptr, kIconDocument},
    {u".pdf", nullptr, kIconDocument},           {u".htm", u"HTML Document", kIconWebPage},
    {u".html", u"HTML Document", kIconWebPage},  {u".exe", u"Application", kIconProgram},
    {u".dll", u"Application Extension", kIconLibrary}, {u".cpl", u"Control Panel Item", kIconLibrary},
    {u".lnk", u"Shortcut", kIconShortcut},       {u".zip", u"ZIP Archive", kIconArchive},
    {u".cab", nullptr, kIconArchive},            {u".7z", nullptr, kIconArchive},
    {u".rar", nullptr, kIconArchive},            {u".gz", nullptr, kIconArchive},
};

std::u16string Lower(std::u16string text) {
  for (char16_t& character : text)
    character = static_cast<char16_t>(towlower(character));
  return text;
}

// Lowers the extension first, so the table's entries must be in lower case to be found. An empty
// extension matches no row.
const KnownType* FindKnownType(const std::u16string& extension) {
  const std::u16string lower = Lower(extension);
  for (const KnownType& type : kKnownTypes) {
    if (lower == type.extension)
      return &type;
  }
  return nullptr;
}

// An empty path is treated like the root.
bool IsDevice(const std::u16string& path) {
  return path == u"\\" || path.empty();
}

// The file system marks the storage cards' folders as temporary.
bool IsStorageCard(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_TEMPORARY);
}

// Tests run from the most specific to the most general: a storage card is also a directory, so it
// must be recognised before plain folders. Files try their registration's icon, then the table,
// then the generic picture.
int IconIndex(const std::u16string& path, DWORD attributes, bool open) {
  if (IsDevice(path))
    return kIconDevice;
  if (IsStorageCard(attributes))
    return kIconStorageCard;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return open ? kIconFolderOpen : kIconFolder;
  const std::u16string extension = FileTypeRegistry::ExtensionOf(path);
  const std::u16string location =
      FileTypeRegistry::ClassValue(FileTypeRegistry::ClassOf(extension), u"DefaultIcon");
  if (!location.empty()) {
    const int registered = SystemImageList::Instance().IndexOfIcon(location);
    // A registered icon that cannot be loaded gives -1, and the search goes on with the table.
    if (registered >= 0)
      return registered;
  }
  const KnownType* known = FindKnownType(extension);
  // The enum values serve directly as indices, because the lists begin with these pictures in the
  // same order.
  return known ? known->icon : kIconFile;
}

// A registration's description wins, then the device's table, then "EXT File".
std::u16string TypeName(const std::u16string& path, DWORD attributes) {
  // Comes before the folder test, which a card would also pass.
  if (IsStorageCard(attributes))
    return u"Storage Card";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return u"Folder";
  const std::u16string extension = FileTypeRegistry::ExtensionOf(path);
  // Also makes sure that there is a dot to strip further down.
  if (extension.empty())
    return u"File";
  std::u16string name = FileTypeRegistry::ClassValue(FileTypeRegistry::ClassOf(extension), nullptr);
  const KnownType* known = FindKnownType(extension);
  if (name.empty() && known && known->typeName)
    name = known->typeName;
  // Reached by unknown extensions and by rows without a name: ".mid" becomes "MID File".
  if (name.empty()) {
    name = extension.substr(1);
    for (char16_t& character : name)
      character = static_cast<char16_t>(towupper(character));
    name += u" File";
  }
  // A long registered description is cut here too, leaving room for the NUL in 32 characters.
  return name.substr(0, kMaxTypeName);
}

std::u16string DisplayName(const std::u16string& path) {
  return FileNamePart(path);
}

// Cuts the text to fit and always ends it with a NUL: "Folder" with a capacity of 4 gives "Fol".
// The capacity must be at least 1, or the subtraction wraps around.
void Copy(const std::u16string& text, WCHAR* out, size_t capacity) {
  const size_t count = std::min(text.size(), capacity - 1);
  text.copy(out, count);
  out[count] = 0;
}

}  // namespace

// ------------------------------------------------------------ SHGetFileInfoW
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags) {
  // Item lists are not accepted in place of a path. A null info is allowed only when the image
  // list is asked for, since that comes back as the return value.
  if (!path || (flags & SHGFI_PIDL) || (info && infoSize < sizeof(SHFILEINFOW)) ||
      (!info && !(flags & SHGFI_SYSICONINDEX))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Reads at most MAX_PATH characters of the path; the rest is ignored.
  std::u16string name(path, std::min<size_t>(std::char_traits<char16_t>::length(path), MAX_PATH));
  // With SHGFI_USEFILEATTRIBUTES the caller's attributes stand and the disk is not asked, so the
  // file need not exist.
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    attributes = GetFileAttributesW(name.c_str());
    // The last error stays as GetFileAttributesW set it.
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return 0;
  }
  SystemImageList& lists = SystemImageList::Instance();
  // The size flag only chooses the list; an index means the same image in both.
  HIMAGELIST list = (flags & SHGFI_SMALLICON) ? lists.Small() : lists.Large();
  const bool wantsIcon = (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) != 0;
  // The lookup may read the registry and load a module, so it is skipped when no icon is wanted.
  const int index = wantsIcon ? IconIndex(name, attributes, (flags & SHGFI_OPENICON) != 0) : 0;
  if (info) {
    if (wantsIcon)
      info->iIcon = index;
    // ImageList_GetIcon makes a new icon, which the caller must destroy.
    if (flags & SHGFI_ICON)
      info->hIcon = ImageList_GetIcon(list, index, ILD_NORMAL);
    if (flags & SHGFI_ATTRIBUTES)
      info->dwAttributes = attributes;
    if (flags & SHGFI_DISPLAYNAME)
      Copy(DisplayName(name), info->szDisplayName, MAX_PATH);
    if (flags & SHGFI_TYPENAME)
      Copy(TypeName(name, attributes), info->szTypeName, sizeof info->szTypeName / sizeof(WCHAR));
  }
  // The list is shared by all callers and must not be destroyed by them. Without this flag, 1 just
  // means success.
  if (flags & SHGFI_SYSICONINDEX)
    return reinterpret_cast<DWORD_PTR>(list);
  return 1;
}
