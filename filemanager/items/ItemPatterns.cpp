// Pattern matching and type filters.

#include "filemanager/items/ItemPatterns.h"

namespace {

// Greedy matching with one remembered star: at a mismatch the last '*'
// takes one more character. This finds a match whenever one exists, in
// time bounded by name length x pattern length, so that no pattern of many
// stars can stall the caller on a long name.
bool Matches(const WCHAR* name, const WCHAR* pattern) {
  const WCHAR* star = nullptr;
  const WCHAR* starName = nullptr;
  while (*name) {
    if (*pattern == u'*') {
      star = pattern++;
      starName = name;
    } else if (*pattern && (*pattern == u'?' || *pattern == towlower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == u'*')
    ++pattern;
  return *pattern == 0;
}

}  // namespace

BOOL MatchPattern(const WCHAR* name, const WCHAR* pattern) {
  return name && pattern && Matches(name, pattern);
}

BOOL MatchPatternList(const WCHAR* patterns, const WCHAR* name) {
  if (!patterns)
    return FALSE;
  for (const WCHAR* pattern = patterns; *pattern; pattern += wcslen(pattern) + 1) {
    if (MatchPattern(name, pattern))
      return TRUE;
  }
  return FALSE;
}

WORD LookupTypeFilter(const WCHAR* extension, const TypeFilterEntry* filter) {
  if (!extension || !filter)
    return kNoFilterIcon;
  for (const TypeFilterEntry* entry = filter; entry->tag; ++entry) {
    size_t i = 0;
    while (i < 13 && entry->extension[i] && extension[i] && entry->extension[i] == towlower(extension[i]))
      ++i;
    bool recordEnded = i == 13 || entry->extension[i] == 0;
    if (recordEnded && extension[i] == 0)
      return entry->icon;
  }
  return kNoFilterIcon;
}
