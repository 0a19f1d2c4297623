/*
 * Compares names one UTF-16 unit at a time, with equality and wildcard matching both folding
 * through FoldNameChar so that they agree on case. A pattern is tried whole first, then without a
 * closing ".*". No state is kept between calls.
 */
#include "file/NameCompare.h"

#include <windows.h>

namespace platform {

namespace {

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
      // Lets the last '*' take one more unit and retries behind it: "aab" against "*ab" fails at
      // the second 'a', restarts at index 1 and matches.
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

// Names compare through the platform's one fixed case folding, the same
// that the registry and the text functions use.
char16_t FoldNameChar(char16_t c) {
  return towupper(c);
}

bool NamesEqual(const std::u16string& a, const std::u16string& b) {
  // Folding maps unit to unit, so names of different lengths cannot be equal.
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
  // "readme" matches "read*.*" through "read*"; without the dot test "a.b" would match "a.b.*".
  if (n >= 2 && pattern[n - 2] == u'.' && pattern[n - 1] == u'*')
    return name.find(u'.') == std::u16string::npos && MatchFrom(name, 0, pattern.substr(0, n - 2), 0);
  return false;
}

bool HasWildcards(const std::u16string& name) {
  return name.find_first_of(u"*?") != std::u16string::npos;
}

}  // namespace platform
