// Reading service registrations and placing their libraries.

#include "service/ServiceRegistration.h"

#include "file/NameCompare.h"
#include "file/PathSeparators.h"
#include "module/ProgramLocation.h"
#include "text/Utf.h"

#include <algorithm>

namespace platform::service {

namespace {

// Reads service registrations from the registry and decides which library file a registration may
// load. RegisteredServices walks the subkeys and passes each name to ReadServiceRegistration,
// which reads the values and judges whether they are complete; the survivors are sorted into
// activation order. ResolveServiceLibrary is a separate, later step, so a registration can read
// well and still name a library that is absent or refused.
const char16_t kServicesKey[] = u"Services";
const char16_t kSystemFolder[] = u"\\Windows";
constexpr size_t kMaxKeyNameChars = 255;
constexpr size_t kMaxPrefixChars = 8;
// Registry texts are read into buffers of a path's size.
constexpr DWORD kTextChars = MAX_PATH;

// The buffer starts zeroed and the query is told of one character less, so the text ends in a NUL
// even if the stored value has none. A value that does not fit fails the query and counts as
// unreadable. REG_EXPAND_SZ is taken as written, with no variables expanded.
bool ReadText(HKEY key, const char16_t* name, std::u16string* text) {
  char16_t buffer[kTextChars] = {};
  DWORD type = 0;
  DWORD size = sizeof buffer - sizeof(char16_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  *text = buffer;
  return true;
}

// A missing value, one of another type and a stored 0 all read as 0.
DWORD ReadNumber(HKEY key, const char16_t* name) {
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return value;
}

// The prefix becomes part of an export's name.
bool IsPrefix(const std::u16string& prefix) {
  if (prefix.empty() || prefix.size() > kMaxPrefixChars)
    return false;
  return std::all_of(prefix.begin(), prefix.end(), [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
  });
}

bool IsFile(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Prefix "ABC" with index 1 gives "ABC1:"; without an "Index" value it is "ABC0:".
std::u16string ServiceRegistration::DeviceName() const {
  return prefix + FromUtf8(std::to_string(index)) + u":";
}

DWORD ReadServiceRegistration(const std::u16string& name, ServiceRegistration* registration) {
  // A backslash would reach a deeper key, so just direct children of "Services" can be named.
  if (name.empty() || name.size() > kMaxKeyNameChars || name.find(u'\\') != std::u16string::npos)
    return ERROR_INVALID_PARAMETER;
  HKEY key;
  const std::u16string path = std::u16string(kServicesKey) + u"\\" + name;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  registration->name = name;
  // The verdict is kept until the numbers are read and the key is closed. After ERROR_INVALID_DATA
  // the registration may be partly filled.
  const bool complete = ReadText(key, u"Dll", &registration->dll) && !registration->dll.empty() &&
                        ReadText(key, u"Prefix", &registration->prefix) && IsPrefix(registration->prefix);
  registration->index = ReadNumber(key, u"Index");
  registration->context = ReadNumber(key, u"Context");
  registration->order = ReadNumber(key, u"Order");
  RegCloseKey(key);
  return complete ? ERROR_SUCCESS : ERROR_INVALID_DATA;
}

std::vector<ServiceRegistration> RegisteredServices() {
  std::vector<ServiceRegistration> services;
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return services;
  for (DWORD index = 0;; ++index) {
    char16_t name[kMaxKeyNameChars + 1];
    // RegEnumKeyExW overwrites chars with the length it found, so the full capacity, terminator
    // included, is set again for each key.
    DWORD chars = kMaxKeyNameChars + 1;
    if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    ServiceRegistration registration;
    if (ReadServiceRegistration(name, &registration) == ERROR_SUCCESS)
      services.push_back(registration);
  }
  RegCloseKey(key);
  // Lower orders come first, and a missing "Order" counts as 0. Equal orders fall back to the
  // name, so the sequence does not depend on how the registry lists its keys.
  std::sort(services.begin(), services.end(), [](const ServiceRegistration& a, const ServiceRegistration& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  return services;
}

DWORD ResolveServiceLibrary(const std::u16string& given, std::u16string* path) {
  // The order matters for bare names: a file in the program's folder wins over one of the same
  // name in the system folder.
  const std::u16string folders[] = {DeviceFolderOf(ProgramDevicePath()), kSystemFolder};
  // Either separator makes a path: "StartUp/x.dll" is no bare file name.
  const std::u16string dll = WithBackslashes(given);
  if (!HasPathSeparator(dll)) {
    for (const std::u16string& folder : folders) {
      if (IsFile(folder + u"\\" + dll)) {
        *path = folder + u"\\" + dll;
        return ERROR_SUCCESS;
      }
    }
    return ERROR_MOD_NOT_FOUND;
  }
  const std::u16string folder = DeviceFolderOf(dll);
  // The folder must equal one of the two, so a subfolder of either is refused. The search for ".."
  // covers the whole path and also turns down a file name such as "a..b.dll".
  const bool allowed = dll.find(u"..") == std::u16string::npos &&
                       std::any_of(std::begin(folders), std::end(folders),
                                   [&](const std::u16string& each) { return NamesEqual(folder, each); });
  if (!allowed)
    return ERROR_ACCESS_DENIED;
  // Tested after the folder check, so a path outside gets ERROR_ACCESS_DENIED whether or not the
  // file exists.
  if (!IsFile(dll))
    return ERROR_MOD_NOT_FOUND;
  *path = dll;
  return ERROR_SUCCESS;
}

}  // namespace platform::service
