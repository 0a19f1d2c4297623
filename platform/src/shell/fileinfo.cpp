// SHGetFileInfoW: icons of the system image lists and type names.

#include "shell/FileTypeRegistry.h"
#include "shell/SystemImageList.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

using namespace platform::shell;

namespace {

// Type names are at most this long: callers keep them in 32 characters.
constexpr size_t kMaxTypeName = 31;

struct Extensions {
  ShellPicture picture;
  const char16_t* list;  // ".a.b.c."
};

const Extensions kKinds[] = {
    {ShellPicture::Audio, u".wav.mp3.ogg.wma.amr.mid.midi.aac.m4a.flac."},
    {ShellPicture::Picture, u".bmp.jpg.jpeg.png.gif.2bp."},
    {ShellPicture::Document, u".txt.doc.rtf.pwd.psw.htm.html.xml.ini.log.pdf."},
    {ShellPicture::Archive, u".zip.cab.7z.rar.gz."},
    {ShellPicture::Program, u".exe.dll.cpl.lnk."},
};

std::u16string Lower(std::u16string text) {
  for (char16_t& character : text)
    character = static_cast<char16_t>(towlower(character));
  return text;
}

ShellPicture PictureOfExtension(const std::u16string& extension) {
  if (extension.empty())
    return ShellPicture::File;
  const std::u16string wanted = Lower(extension) + u".";
  for (const Extensions& kind : kKinds) {
    if (std::u16string(kind.list).find(wanted) != std::u16string::npos)
      return kind.picture;
  }
  return ShellPicture::File;
}

bool IsDevice(const std::u16string& path) {
  return path == u"\\" || path.empty();
}

// The storage cards are the folders directly under "\" that the file system
// marks as temporary.
bool IsStorageCard(const std::u16string& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_TEMPORARY) && path.size() > 1 &&
         path.find(u'\\', 1) == std::u16string::npos;
}

int IconIndex(const std::u16string& path, DWORD attributes, bool open) {
  if (IsDevice(path))
    return static_cast<int>(ShellPicture::Device);
  if (IsStorageCard(path, attributes))
    return static_cast<int>(ShellPicture::StorageCard);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return static_cast<int>(open ? ShellPicture::OpenFolder : ShellPicture::Folder);
  const std::u16string extension = FileTypeRegistry::ExtensionOf(path);
  const std::u16string location =
      FileTypeRegistry::ClassValue(FileTypeRegistry::ClassOf(extension), u"DefaultIcon");
  if (!location.empty()) {
    const int registered = SystemImageList::Instance().IndexOfIcon(location);
    if (registered >= 0)
      return registered;
  }
  return static_cast<int>(PictureOfExtension(extension));
}

std::u16string TypeName(const std::u16string& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return u"Folder";
  const std::u16string extension = FileTypeRegistry::ExtensionOf(path);
  if (extension.empty())
    return u"File";
  std::u16string name = FileTypeRegistry::ClassValue(FileTypeRegistry::ClassOf(extension), nullptr);
  if (name.empty()) {
    name = extension.substr(1);
    for (char16_t& character : name)
      character = static_cast<char16_t>(towupper(character));
    name += u" File";
  }
  return name.substr(0, kMaxTypeName);
}

std::u16string DisplayName(const std::u16string& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void Copy(const std::u16string& text, WCHAR* out, size_t capacity) {
  const size_t count = std::min(text.size(), capacity - 1);
  text.copy(out, count);
  out[count] = 0;
}

}  // namespace

// ------------------------------------------------------------ SHGetFileInfoW
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT infoSize, UINT flags) {
  if (!path || (flags & SHGFI_PIDL) || (info && infoSize < sizeof(SHFILEINFOW)) ||
      (!info && !(flags & SHGFI_SYSICONINDEX))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name(path, std::min<size_t>(std::char_traits<char16_t>::length(path), MAX_PATH));
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return 0;
  }
  SystemImageList& lists = SystemImageList::Instance();
  HIMAGELIST list = (flags & SHGFI_SMALLICON) ? lists.Small() : lists.Large();
  const bool wantsIcon = (flags & (SHGFI_ICON | SHGFI_SYSICONINDEX)) != 0;
  const int index = wantsIcon ? IconIndex(name, attributes, (flags & SHGFI_OPENICON) != 0) : 0;
  if (info) {
    if (wantsIcon)
      info->iIcon = index;
    if (flags & SHGFI_ICON)
      info->hIcon = ImageList_GetIcon(list, index, ILD_NORMAL);
    if (flags & SHGFI_ATTRIBUTES)
      info->dwAttributes = attributes;
    if (flags & SHGFI_DISPLAYNAME)
      Copy(DisplayName(name), info->szDisplayName, MAX_PATH);
    if (flags & SHGFI_TYPENAME)
      Copy(TypeName(name, attributes), info->szTypeName, sizeof info->szTypeName / sizeof(WCHAR));
  }
  if (flags & SHGFI_SYSICONINDEX)
    return reinterpret_cast<DWORD_PTR>(list);
  return 1;
}
