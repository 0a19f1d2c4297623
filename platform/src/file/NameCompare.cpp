#include "file/NameCompare.h"

namespace platform {

namespace {

bool IsInRange(char16_t c, char16_t first, char16_t last) {
  return c >= first && c <= last;
}

// Latin Extended-A pairs upper and lower case as (even, odd) code points,
// except in 0x138-0x148 and 0x179-0x17E where the pairs are (odd, even).
char16_t FoldLatinExtendedA(char16_t c) {
  if (IsInRange(c, 0x139, 0x148) || IsInRange(c, 0x179, 0x17E))
    return (c & 1) ? c : static_cast<char16_t>(c - 1);
  if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
    return c;  // dotless i, kra, 'n, long s: no simple pair
  return static_cast<char16_t>(c & ~1);
}

bool MatchFrom(const std::u16string& name, size_t at, const std::u16string& pattern, size_t from) {
  // Iterative glob match with one back-track point for the last '*'.
  size_t starPattern = std::u16string::npos;
  size_t starName = 0;
  while (at < name.size()) {
    if (from < pattern.size() && pattern[from] == u'*') {
      starPattern = from++;
      starName = at;
    } else if (from < pattern.size() &&
               (pattern[from] == u'?' || FoldNameChar(pattern[from]) == FoldNameChar(name[at]))) {
      ++from;
      ++at;
    } else if (starPattern != std::u16string::npos) {
      from = starPattern + 1;
      at = ++starName;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == u'*')
    ++from;
  return from == pattern.size();
}

}  // namespace

char16_t FoldNameChar(char16_t c) {
  if (c < 0x80)
    return IsInRange(c, u'a', u'z') ? static_cast<char16_t>(c - 0x20) : c;
  if (IsInRange(c, 0xE0, 0xFE) && c != 0xF7)
    return static_cast<char16_t>(c - 0x20);
  if (c == 0xFF)
    return 0x178;
  if (IsInRange(c, 0x100, 0x17F))
    return FoldLatinExtendedA(c);
  if (IsInRange(c, 0x3B1, 0x3C9) && c != 0x3C2)
    return static_cast<char16_t>(c - 0x20);
  if (c == 0x3C2)
    return 0x3A3;  // final sigma
  if (IsInRange(c, 0x430, 0x44F))
    return static_cast<char16_t>(c - 0x20);
  if (IsInRange(c, 0x450, 0x45F))
    return static_cast<char16_t>(c - 0x50);
  return c;
}

bool NamesEqual(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldNameChar(a[i]) != FoldNameChar(b[i]))
      return false;
  }
  return true;
}

bool NameMatchesPattern(const std::u16string& name, const std::u16string& pattern) {
  if (MatchFrom(name, 0, pattern, 0))
    return true;
  const size_t n = pattern.size();
  if (n >= 2 && pattern[n - 2] == u'.' && pattern[n - 1] == u'*')
    return name.find(u'.') == std::u16string::npos && MatchFrom(name, 0, pattern.substr(0, n - 2), 0);
  return false;
}

bool HasWildcards(const std::u16string& name) {
  return name.find_first_of(u"*?") != std::u16string::npos;
}

}  // namespace platform
