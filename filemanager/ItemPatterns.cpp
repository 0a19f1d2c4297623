// Pattern matching and type filters.

#include "filemanager/ItemPatterns.h"

namespace {

// Recursion happens once per '*' that has another '*' after it, so a
// pattern of many stars could branch without end on a long name: beyond
// this depth the rest is given up as no match.
constexpr int kMaxStarDepth = 16;

bool Matches(const WCHAR* name, const WCHAR* pattern, int depth) {
  while (*name) {
    if (*pattern == u'*') {
      while (*pattern == u'*')
        ++pattern;
      if (!*pattern)
        return true;
      if (wcschr(pattern, u'*')) {
        if (depth >= kMaxStarDepth)
          return false;
        for (; *name; ++name) {
          if ((towlower(*name) == *pattern || *pattern == u'?') && Matches(name, pattern, depth + 1))
            return true;
        }
        return false;
      }
      // No further star: the rest must match the tail of the name.
      size_t restOfName = wcslen(name);
      size_t restOfPattern = wcslen(pattern);
      if (restOfName < restOfPattern)
        return false;
      name += restOfName - restOfPattern;
      continue;
    }
    if (*pattern != u'?' && *pattern != towlower(*name))
      return false;
    ++name;
    ++pattern;
  }
  while (*pattern == u'*')
    ++pattern;
  return *pattern == 0;
}

}  // namespace

BOOL MatchPattern(const WCHAR* name, const WCHAR* pattern) {
  return name && pattern && Matches(name, pattern, 0);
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
