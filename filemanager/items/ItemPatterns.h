// Name patterns and type filters of enumerations.
#pragma once

#include <windows.h>

// One record of a type filter; a tag of 0 ends the array.
struct TypeFilterEntry {
  DWORD tag;
  WORD icon;
  WCHAR extension[13];  // lower case, without the dot
};
static_assert(sizeof(TypeFilterEntry) == 32, "a type filter record is 32 bytes");

constexpr WORD kNoFilterIcon = 0xFFFF;

// '*' (any run) and '?' (one character) against a name, without regard to
// case: the pattern is lower case already, each name character is lowered.
BOOL MatchPattern(const WCHAR* name, const WCHAR* pattern);
// Patterns one after another, each NUL-terminated, ended by an empty one;
// true when any matches. A null list matches nothing.
BOOL MatchPatternList(const WCHAR* patterns, const WCHAR* name);
// The icon of the first record for the extension (without the dot), or
// kNoFilterIcon.
WORD LookupTypeFilter(const WCHAR* extension, const TypeFilterEntry* filter);
