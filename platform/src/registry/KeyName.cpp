// Names of registry keys and values.

#include "registry/KeyName.h"

namespace platform {

namespace {

constexpr WCHAR kPathSeparator = u'\\';

// Lower case of one UTF-16 unit for the scripts that names on the device
// use: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width
// Latin letters. Everything else compares exactly.
char16_t FoldUnit(char16_t c) {
  if (c < 0x80)
    return c >= u'A' && c <= u'Z' ? c + 0x20 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
      return c;  // dotted/dotless i, kra, 'n, long s: no simple pair
    if (c == 0x178)
      return 0xFF;
    bool evenIsUpper = (c < 0x138) || (c >= 0x14A && c < 0x178);
    bool isUpper = evenIsUpper ? (c % 2 == 0) : (c % 2 == 1);
    return isUpper ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
    return c + 0x20;
  if (c >= 0x400 && c <= 0x40F)
    return c + 0x50;
  if (c >= 0x410 && c <= 0x42F)
    return c + 0x20;
  if (c >= 0xFF21 && c <= 0xFF3A)
    return c + 0x20;
  return c;
}

}  // namespace

KeyPath SplitKeyPath(const WCHAR* path) {
  KeyPath components;
  if (!path)
    return components;
  std::u16string current;
  for (const WCHAR* c = path;; ++c) {
    if (*c == kPathSeparator || *c == 0) {
      if (!current.empty())
        components.push_back(current);
      current.clear();
      if (*c == 0)
        break;
    } else {
      current += *c;
    }
  }
  return components;
}

std::u16string FoldName(const std::u16string& name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    c = FoldUnit(c);
  return folded;
}

}  // namespace platform
