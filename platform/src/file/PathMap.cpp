#include "file/PathMap.h"

#include "file/NameCompare.h"
#include "text/Utf.h"

#include <vocel/device.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr size_t kMaxDevicePath = MAX_PATH - 1;  // characters, without the NUL
constexpr size_t kMaxHostName = NAME_MAX;        // bytes of one host component

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

bool IsForbiddenChar(char16_t c) {
  if (c < 0x20)
    return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': case u'?': case u'*':
      return true;
    default:
      return false;
  }
}

// Splits "\a\b\c" into its components; an empty component (a doubled or a
// trailing separator) is dropped.
std::vector<std::u16string> SplitComponents(const char16_t* path, size_t length) {
  std::vector<std::u16string> components;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || IsSeparator(path[i])) {
      if (i > start)
        components.emplace_back(path + start, i - start);
      start = i + 1;
    }
  }
  return components;
}

DWORD CheckComponent(const std::u16string& component, bool allowWildcards) {
  if (component == u"." || component == u"..")
    return ERROR_INVALID_NAME;
  for (char16_t c : component) {
    if (allowWildcards && (c == u'*' || c == u'?'))
      continue;
    if (IsForbiddenChar(c))
      return ERROR_INVALID_NAME;
  }
  return ERROR_SUCCESS;
}

// The entry of folder whose name equals name without case: the exact
// spelling when it exists, else the first matching entry in byte order (so
// that two host names differing only in case give a stable answer).
bool FindEntry(const std::string& folder, const std::u16string& name, const std::string& utf8Name,
               std::string* found) {
  struct stat info;
  if (lstat((folder + "/" + utf8Name).c_str(), &info) == 0) {
    *found = utf8Name;
    return true;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return false;
  bool any = false;
  while (struct dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..")
      continue;
    if (!NamesEqual(FromUtf8(candidate), name))
      continue;
    if (!any || candidate < *found)
      *found = candidate;
    any = true;
  }
  closedir(dir);
  return any;
}

std::string CanonicalRoot() {
  std::string root = device::FileSystemRoot();
  char* resolved = realpath(root.c_str(), nullptr);
  if (!resolved)
    return root;
  std::string canonical = resolved;
  free(resolved);
  return canonical;
}

bool IsInsideRoot(const std::string& canonicalPath, const std::string& canonicalRoot) {
  return canonicalPath.size() > canonicalRoot.size() &&
         canonicalPath.compare(0, canonicalRoot.size(), canonicalRoot) == 0 &&
         canonicalPath[canonicalRoot.size()] == '/';
}

// A link stands for its target only when that is a plain file in the root.
void ClassifyLink(MappedPath* mapped) {
  mapped->isLink = true;
  mapped->kind = EntryKind::OpaqueLink;
  char* resolved = realpath(mapped->hostPath.c_str(), nullptr);
  if (!resolved)
    return;
  std::string target = resolved;
  free(resolved);
  struct stat info;
  if (IsInsideRoot(target, CanonicalRoot()) && stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    mapped->kind = EntryKind::File;
    mapped->info = info;
  }
}

bool Fail(DWORD code, DWORD* error) {
  if (error)
    *error = code;
  return false;
}

}  // namespace

bool FindEntryWithoutCase(const std::string& folder, const std::u16string& name, std::string* found) {
  return FindEntry(folder, name, ToUtf8(name), found);
}

bool ResolveDevicePath(LPCWSTR devicePath, LastComponent last, MappedPath* mapped, DWORD* error) {
  if (!devicePath || !mapped)
    return Fail(ERROR_INVALID_PARAMETER, error);
  size_t length = 0;
  while (devicePath[length] && length <= kMaxDevicePath)
    ++length;
  if (length > kMaxDevicePath)
    return Fail(ERROR_FILENAME_EXCED_RANGE, error);
  std::vector<std::u16string> components = SplitComponents(devicePath, length);
  for (size_t i = 0; i < components.size(); ++i) {
    bool isLast = i + 1 == components.size();
    if (DWORD code = CheckComponent(components[i], isLast && last == LastComponent::Pattern))
      return Fail(code, error);
  }
  if (length == 0 || !IsSeparator(devicePath[0]))
    return Fail(ERROR_PATH_NOT_FOUND, error);  // no current folder on the device

  *mapped = MappedPath();
  std::string folder = device::FileSystemRoot();
  if (components.empty()) {
    mapped->hostPath = folder;
    mapped->parentPath = folder;
    mapped->isRoot = true;
    ClassifyEntry(mapped);
    if (mapped->kind != EntryKind::Folder)
      return Fail(ERROR_PATH_NOT_FOUND, error);
    return true;
  }

  for (size_t i = 0; i < components.size(); ++i) {
    const std::u16string& component = components[i];
    std::string utf8 = ToUtf8(component);
    if (utf8.size() > kMaxHostName)
      return Fail(ERROR_FILENAME_EXCED_RANGE, error);
    bool isLast = i + 1 == components.size();
    std::string found;
    bool exists = !(isLast && last == LastComponent::Pattern) && FindEntry(folder, component, utf8, &found);
    if (!isLast) {
      struct stat info;
      // A link is never a folder, so nothing can pass through one.
      if (!exists || lstat((folder + "/" + found).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND, error);
      folder += "/" + found;
      continue;
    }
    mapped->parentPath = folder;
    mapped->isTopLevel = components.size() == 1;
    mapped->name = exists ? FromUtf8(found) : component;
    mapped->givenName = component;
    mapped->hostPath = folder + "/" + (exists ? found : utf8);
    if (exists)
      ClassifyEntry(mapped);
  }
  return true;
}

void ClassifyEntry(MappedPath* mapped) {
  struct stat info;
  if (lstat(mapped->hostPath.c_str(), &info) != 0) {
    mapped->kind = EntryKind::Missing;
    return;
  }
  mapped->info = info;
  if (S_ISLNK(info.st_mode))
    ClassifyLink(mapped);
  else if (S_ISREG(info.st_mode))
    mapped->kind = EntryKind::File;
  else if (S_ISDIR(info.st_mode))
    mapped->kind = EntryKind::Folder;
  else
    mapped->kind = EntryKind::Other;
}

bool MapDevicePath(LPCWSTR devicePath, std::string* hostPath, DWORD* error) {
  MappedPath mapped;
  if (!ResolveDevicePath(devicePath, LastComponent::Name, &mapped, error))
    return false;
  if (mapped.kind == EntryKind::OpaqueLink || mapped.kind == EntryKind::Other)
    return Fail(ERROR_ACCESS_DENIED, error);
  if (hostPath)
    *hostPath = mapped.hostPath;
  return true;
}

std::u16string DevicePathFromHost(const std::string& hostPath) {
  for (const std::string& root : {device::FileSystemRoot(), CanonicalRoot()}) {
    if (hostPath == root || hostPath == root + "/")
      return u"\\";
    if (!IsInsideRoot(hostPath, root))
      continue;
    std::u16string devicePath = FromUtf8(hostPath.substr(root.size()));
    std::replace(devicePath.begin(), devicePath.end(), u'/', u'\\');
    return devicePath;
  }
  return std::u16string();
}

}  // namespace platform
