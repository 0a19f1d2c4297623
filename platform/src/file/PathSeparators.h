// The separators of device paths: "\" and, since the file layer takes it as
// one too, "/". Whatever checks the parts of a device path (its folder, its
// file name, whether it is a path at all) counts both, or a name such as
// "StartUp/evil.dll" would pass as a bare file name and still reach a
// subfolder.
#pragma once

#include <string>

namespace platform {

inline bool IsPathSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

inline size_t LastPathSeparator(const std::u16string& path) {
  return path.find_last_of(u"\\/");
}

inline size_t FirstPathSeparator(const std::u16string& path, size_t from = 0) {
  return path.find_first_of(u"\\/", from);
}

inline bool HasPathSeparator(const std::u16string& path) {
  return FirstPathSeparator(path) != std::u16string::npos;
}

// The part after the last separator (the whole text without one).
inline std::u16string FileNamePart(const std::u16string& path) {
  const size_t separator = LastPathSeparator(path);
  return separator == std::u16string::npos ? path : path.substr(separator + 1);
}

// The path with every separator as "\", for comparing paths as the device
// spells them.
inline std::u16string WithBackslashes(std::u16string path) {
  for (char16_t& c : path) {
    if (c == u'/')
      c = u'\\';
  }
  return path;
}

}  // namespace platform
