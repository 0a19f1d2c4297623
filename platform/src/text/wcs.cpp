// The C library's UTF-16 string helpers and the kernel's lstr calls.

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// The loop ends at the set's terminator before comparing it, so a zero character belongs to no set
// and an empty set matches nothing.
bool InSet(WCHAR character, const WCHAR* set) {
  for (; *set; ++set) {
    if (*set == character)
      return true;
  }
  return false;
}

// Orders by unsigned 16-bit unit, not by code point: a surrogate such as 0xD83D sorts before
// 0xFF01. The result is exactly -1, 0 or 1.
int CompareUnits(WCHAR left, WCHAR right) {
  return left < right ? -1 : (left > right ? 1 : 0);
}

// Adds 32 to the 26 capitals only ('A' 65 becomes 'a' 97). Bytes from 0x80 up pass through
// unchanged, whatever the locale.
char AsciiLower(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character + 32) : character;
}

}  // namespace

size_t wcslen(const WCHAR* text) {
  const WCHAR* end = text;
  while (*end)
    ++end;
  return static_cast<size_t>(end - text);
}

size_t wcsnlen(const WCHAR* text, size_t maximum) {
  size_t length = 0;
  // The bound is tested before the read, so text[maximum] is never touched and the text needs no
  // terminator within the bound.
  while (length < maximum && text[length])
    ++length;
  return length;
}

WCHAR* wcscpy(WCHAR* destination, const WCHAR* source) {
  WCHAR* out = destination;
  // The terminator is copied before the test sees it, so the destination needs wcslen(source) + 1
  // units.
  while ((*out++ = *source++) != 0) {
  }
  return destination;
}

WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, size_t count) {
  size_t i = 0;
  for (; i < count && source[i]; ++i)
    destination[i] = source[i];
  // Fills the rest with zeros. "abc" with count 5 gives a, b, c, 0, 0; with count 3 this loop does
  // not run and the result has no terminator.
  for (; i < count; ++i)
    destination[i] = 0;
  return destination;
}

WCHAR* wcscat(WCHAR* destination, const WCHAR* source) {
  wcscpy(destination + wcslen(destination), source);
  return destination;
}

// count limits the units taken from source, and the terminator comes on top: the destination needs
// room for its old length + count + 1 units.
WCHAR* wcsncat(WCHAR* destination, const WCHAR* source, size_t count) {
  WCHAR* out = destination + wcslen(destination);
  for (size_t i = 0; i < count && source[i]; ++i)
    *out++ = source[i];
  *out = 0;
  return destination;
}

int wcscmp(const WCHAR* left, const WCHAR* right) {
  // Testing left alone for the end is enough: if right ends first, its zero differs from left's
  // unit and stops the loop.
  while (*left && *left == *right) {
    ++left;
    ++right;
  }
  return CompareUnits(*left, *right);
}

int wcsncmp(const WCHAR* left, const WCHAR* right, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // The second test stops at a terminator both texts share; without it the loop would read past
    // two equal texts shorter than count.
    if (left[i] != right[i] || !left[i])
      return CompareUnits(left[i], right[i]);
  }
  return 0;
}

int _wcsnicmp(const WCHAR* left, const WCHAR* right, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Both sides are lowered before they are ordered, so "_" (0x5F) sorts before "A", which counts
    // as 0x61 here and not as 0x41. Each unit is folded on its own.
    WCHAR a = towlower(left[i]);
    WCHAR b = towlower(right[i]);
    if (a != b || !a)
      return CompareUnits(a, b);
  }
  return 0;
}

int _wcsicmp(const WCHAR* left, const WCHAR* right) {
  // The largest size_t serves as "no limit"; the terminators end the comparison.
  return _wcsnicmp(left, right, static_cast<size_t>(-1));
}

const WCHAR* wcschr(const WCHAR* text, WCHAR character) {
  for (;; ++text) {
    // Comparing before the end test lets a search for 0 return the address of the terminator.
    // wcsrchr keeps the same order for the same reason.
    if (*text == character)
      return text;
    if (!*text)
      return nullptr;
  }
}

WCHAR* wcschr(WCHAR* text, WCHAR character) {
  // The cast to const picks the other overload; without it this function would call itself
  // forever. The remaining writable overloads work the same way.
  return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(text), character));
}

const WCHAR* wcsrchr(const WCHAR* text, WCHAR character) {
  const WCHAR* found = nullptr;
  for (;; ++text) {
    if (*text == character)
      found = text;
    if (!*text)
      return found;
  }
}

WCHAR* wcsrchr(WCHAR* text, WCHAR character) {
  return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(text), character));
}

const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part) {
  if (!*part)
    return text;
  size_t partLength = wcslen(part);
  for (; *text; ++text) {
    // Comparing the first unit spares a call at most positions. wcsncmp stops at the end of text,
    // so a part longer than what is left is not read beyond it.
    if (*text == *part && wcsncmp(text, part, partLength) == 0)
      return text;
  }
  return nullptr;
}

WCHAR* wcsstr(WCHAR* text, const WCHAR* part) {
  return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(text), part));
}

const WCHAR* wcspbrk(const WCHAR* text, const WCHAR* set) {
  for (; *text; ++text) {
    if (InSet(*text, set))
      return text;
  }
  return nullptr;
}

WCHAR* wcspbrk(WCHAR* text, const WCHAR* set) {
  return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(text), set));
}

// Length of the leading run made of set members: "aab1" with the set "ab" gives 3.
size_t wcsspn(const WCHAR* text, const WCHAR* set) {
  size_t length = 0;
  while (text[length] && InSet(text[length], set))
    ++length;
  return length;
}

// Length of the leading run free of set members; when none occurs it is the length of the whole
// text.
size_t wcscspn(const WCHAR* text, const WCHAR* set) {
  size_t length = 0;
  while (text[length] && !InSet(text[length], set))
    ++length;
  return length;
}

WCHAR* _wcsdup(const WCHAR* text) {
  if (!text)
    return nullptr;
  // The size is in bytes and includes the terminator, so one memcpy makes a complete text. The
  // caller releases it with free.
  size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(std::malloc(bytes));
  if (copy)
    std::memcpy(copy, text, bytes);
  return copy;
}

WCHAR* _wcslwr(WCHAR* text) {
  for (WCHAR* at = text; *at; ++at)
    *at = towlower(*at);
  return text;
}

WCHAR* _wcsupr(WCHAR* text) {
  for (WCHAR* at = text; *at; ++at)
    *at = towupper(*at);
  return text;
}

int _strnicmp(const char* left, const char* right, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Going through unsigned char makes bytes from 0x80 up sort after ASCII even where char is
    // signed.
    auto a = static_cast<unsigned char>(AsciiLower(left[i]));
    auto b = static_cast<unsigned char>(AsciiLower(right[i]));
    if (a != b || !a)
      return a < b ? -1 : (a > b ? 1 : 0);
  }
  return 0;
}

int _stricmp(const char* left, const char* right) {
  return _strnicmp(left, right, static_cast<size_t>(-1));
}

// ---- lstr calls: null pointers are tolerated as empty texts ------------------------

int lstrlenW(LPCWSTR text) {
  return text ? static_cast<int>(wcslen(text)) : 0;
}

// A null on either side returns null and leaves the destination untouched.
LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source) {
  if (!destination || !source)
    return nullptr;
  return wcscpy(destination, source);
}

// count is the destination's size with the terminator included: "hello" with count 4 becomes
// "hel", and count 1 gives an empty text. With count 0 or less nothing is written, not even a
// terminator.
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int count) {
  if (!destination || !source || count <= 0)
    return destination;
  int i = 0;
  for (; i < count - 1 && source[i]; ++i)
    destination[i] = source[i];
  destination[i] = 0;
  return destination;
}

LPWSTR lstrcatW(LPWSTR destination, LPCWSTR source) {
  if (!destination || !source)
    return nullptr;
  return wcscat(destination, source);
}

int lstrcmpW(LPCWSTR left, LPCWSTR right) {
  return wcscmp(left ? left : u"", right ? right : u"");
}

int lstrcmpiW(LPCWSTR left, LPCWSTR right) {
  return _wcsicmp(left ? left : u"", right ? right : u"");
}
