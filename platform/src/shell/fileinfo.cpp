// SHGetFileInfo: the type name and system icon of a file, folder or card.
// A type registered in HKEY_CLASSES_ROOT (".ext" naming a class whose
// default value is a description) wins over the device's own table.

#include "shell/SystemIcons.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct KnownType {
  const char16_t* extension;  // lower case, without the dot
  const char16_t* typeName;
  SystemIcon icon;
};

const KnownType kKnownTypes[] = {
    {u"wav", u"Wave Sound", kIconAudio},         {u"mp3", u"MP3 Audio", kIconAudio},
    {u"ogg", u"OGG Vorbis Audio", kIconAudio},   {u"wma", u"WMA Audio", kIconAudio},
    {u"amr", u"AMR Audio", kIconAudio},          {u"jpg", u"JPEG Image", kIconPicture},
    {u"jpeg", u"JPEG Image", kIconPicture},      {u"gif", u"GIF Image", kIconPicture},
    {u"bmp", u"Bitmap Image", kIconPicture},     {u"png", u"PNG Image", kIconPicture},
    {u"2bp", u"2bpp Image", kIconPicture},       {u"txt", u"Text Document", kIconDocument},
    {u"doc", u"Document", kIconDocument},        {u"psw", u"Document", kIconDocument},
    {u"xls", u"Spreadsheet", kIconDocument},     {u"pwi", u"Ink Note", kIconDocument},
    {u"htm", u"HTML Document", kIconWebPage},    {u"html", u"HTML Document", kIconWebPage},
    {u"exe", u"Application", kIconProgram},      {u"dll", u"Application Extension", kIconLibrary},
    {u"cpl", u"Control Panel Item", kIconLibrary}, {u"lnk", u"Shortcut", kIconShortcut},
    {u"zip", u"ZIP Archive", kIconArchive},
};

// The extension of the path's last component, lower case; empty without.
std::u16string ExtensionOf(const std::u16string& path) {
  size_t name = path.find_last_of(u"\\/");
  name = name == std::u16string::npos ? 0 : name + 1;
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos || dot < name || dot + 1 == path.size())
    return std::u16string();
  std::u16string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](char16_t c) {
    return static_cast<char16_t>(towlower(c));
  });
  return extension;
}

const KnownType* FindKnownType(const std::u16string& extension) {
  for (const KnownType& type : kKnownTypes) {
    if (extension == type.extension)
      return &type;
  }
  return nullptr;
}

// The default value of a key of HKEY_CLASSES_ROOT as text, or empty.
std::u16string ClassesDefault(const std::u16string& key) {
  HKEY opened;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return std::u16string();
  WCHAR text[MAX_PATH] = {};
  DWORD type = 0;
  DWORD size = sizeof text - sizeof(WCHAR);
  LONG result = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(opened);
  return result == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : std::u16string();
}

// The description of a type registered for the extension, or empty.
std::u16string RegisteredTypeName(const std::u16string& extension) {
  std::u16string className = ClassesDefault(u"." + extension);
  return className.empty() || className.find(u'\\') != std::u16string::npos ? std::u16string()
                                                                            : ClassesDefault(className);
}

std::u16string TypeNameOf(const std::u16string& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return (attributes & FILE_ATTRIBUTE_TEMPORARY) ? u"Storage Card" : u"Folder";
  std::u16string extension = ExtensionOf(path);
  if (extension.empty())
    return u"File";
  std::u16string registered = RegisteredTypeName(extension);
  if (!registered.empty())
    return registered;
  if (const KnownType* known = FindKnownType(extension))
    return known->typeName;
  std::u16string upper = extension;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char16_t c) { return static_cast<char16_t>(towupper(c)); });
  return upper + u" File";
}

int IconOf(const std::u16string& path, DWORD attributes, bool open) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (attributes & FILE_ATTRIBUTE_TEMPORARY)
      return kIconStorageCard;
    return open ? kIconFolderOpen : kIconFolder;
  }
  const KnownType* known = FindKnownType(ExtensionOf(path));
  return known ? known->icon : kIconFile;
}

void CopyText(const std::u16string& text, WCHAR* target, size_t capacity) {
  size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(target, text.data(), length * sizeof(WCHAR));
  target[length] = 0;
}

}  // namespace

}  // namespace platform

using namespace platform;

// --- SHGetFileInfo --------------------------------------------------------------
DWORD_PTR SHGetFileInfo(LPCWSTR path, DWORD fileAttributes, SHFILEINFO* info, UINT infoSize, UINT flags) {
  if (!path || !info || infoSize < sizeof(SHFILEINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD attributes = fileAttributes;
  if (!(flags & SHGFI_USEFILEATTRIBUTES)) {
    attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
      return 0;
  }
  const std::u16string name(path);
  // FIXME: icons and the system image list come with the image lists; until
  // then no icon is made and the list answers as a non-zero token.
  if (flags & SHGFI_ICON)
    info->hIcon = nullptr;
  if (flags & SHGFI_SYSICONINDEX)
    info->iIcon = IconOf(name, attributes, (flags & SHGFI_OPENICON) != 0);
  if (flags & SHGFI_ATTRIBUTES)
    info->dwAttributes = attributes;
  if (flags & SHGFI_TYPENAME)
    CopyText(TypeNameOf(name, attributes), info->szTypeName, sizeof info->szTypeName / sizeof(WCHAR));
  if (flags & SHGFI_DISPLAYNAME) {
    size_t separator = name.find_last_of(u"\\/");
    CopyText(separator == std::u16string::npos ? name : name.substr(separator + 1), info->szDisplayName, MAX_PATH);
  }
  return 1;
}
