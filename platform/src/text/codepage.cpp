// Code-page conversions: the device's 8-bit code page 1252 and UTF-8.

#include <windows.h>

#include "text/CodePage1252.h"

#include <cstring>

namespace {

constexpr WCHAR kReplacement = 0xFFFD;
constexpr char kDefaultChar = '?';

bool IsHighSurrogate(WCHAR unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(WCHAR unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Collects output units into a caller's buffer of a given size, or only
// counts them when the size is 0.
template <typename Unit>
class Sink {
 public:
  Sink(Unit* buffer, int capacity) : m_buffer(buffer), m_capacity(capacity) {}
  void Put(Unit unit) {
    // Units past the capacity are counted but not stored, so Result can tell an exact fit from an
    // overflow. What did fit stays in the buffer even when the call then fails.
    if (m_capacity > 0 && m_length < m_capacity)
      m_buffer[m_length] = unit;
    ++m_length;
  }
  // The result of the conversion call: the count, or 0 with
  // ERROR_INSUFFICIENT_BUFFER when the buffer was too small.
  int Result() const {
    if (m_capacity > 0 && m_length > m_capacity) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    return m_length;
  }

 private:
  Unit* const m_buffer;
  const int m_capacity;
  int m_length = 0;
};

// CP_ACP and CP_OEMCP are answered by the same 1252 table, so the two never differ here.
bool IsAnsiCodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == 1252;
}

// Decodes one UTF-8 sequence at bytes[i]; returns its length, or 0 when it is
// not valid (overlong, surrogate, beyond U+10FFFF, cut short).
int DecodeUtf8(const unsigned char* bytes, int length, int i, char32_t* code) {
  unsigned char lead = bytes[i];
  int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  // i + extra is the index of the last byte needed; checking it first lets the loop read without a
  // bounds test. A three-byte lead at index 4 of 6 bytes needs index 6 and fails.
  if (extra < 0 || i + extra >= length)
    return 0;
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (bytes[i + k] & 0x3F);
  }
  static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *code = value;
  return extra + 1;
}

void PutUtf16(Sink<WCHAR>& sink, char32_t code) {
  if (code < 0x10000) {
    sink.Put(static_cast<WCHAR>(code));
    return;
  }
  // Ten bits go into each half: U+10FFFF leaves 0xFFFFF and becomes 0xDBFF 0xDFFF.
  code -= 0x10000;
  sink.Put(static_cast<WCHAR>(0xD800 | (code >> 10)));
  sink.Put(static_cast<WCHAR>(0xDC00 | (code & 0x3FF)));
}

void PutUtf8(Sink<char>& sink, char32_t code) {
  if (code < 0x80) {
    sink.Put(static_cast<char>(code));
  } else if (code < 0x800) {
    sink.Put(static_cast<char>(0xC0 | (code >> 6)));
    sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    // U+20AC splits into 2, 0x02 and 0x2C, written as E2 82 AC.
    sink.Put(static_cast<char>(0xE0 | (code >> 12)));
    sink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    sink.Put(static_cast<char>(0xF0 | (code >> 18)));
    sink.Put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

int FailWith(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength) {
  // An empty source is an error, not an empty result, and -1 is the one negative length accepted.
  // A null destination passes only with size 0, which asks for the count.
  if (!source || sourceLength == 0 || sourceLength < -1 || destinationLength < 0 ||
      (destinationLength > 0 && !destination))
    return FailWith(ERROR_INVALID_PARAMETER);
  // The NUL becomes part of the source here, so it is converted and counted: "abc" with -1 gives
  // 4, with 3 it gives 3 and no terminator.
  if (sourceLength == -1)
    sourceLength = static_cast<int>(std::strlen(source)) + 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  Sink<WCHAR> sink(destination, destinationLength);
  if (IsAnsiCodePage(codePage)) {
    for (int i = 0; i < sourceLength; ++i)
      sink.Put(platform::Cp1252ToUnicode(bytes[i]));
    return sink.Result();
  }
  if (codePage != CP_UTF8)
    return FailWith(ERROR_INVALID_PARAMETER);
  for (int i = 0; i < sourceLength;) {
    char32_t code = 0;
    int used = DecodeUtf8(bytes, sourceLength, i, &code);
    if (used == 0) {
      // The strict flag ends the call at the first bad sequence; units stored before it remain in
      // the destination.
      if (flags & MB_ERR_INVALID_CHARS)
        return FailWith(ERROR_NO_UNICODE_TRANSLATION);
      sink.Put(kReplacement);
      // One byte is consumed, so a valid character right after a broken lead is still decoded.
      ++i;
      continue;
    }
    PutUtf16(sink, code);
    i += used;
  }
  return sink.Result();
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!source || sourceLength == 0 || sourceLength < -1 || destinationLength < 0 ||
      (destinationLength > 0 && !destination))
    return FailWith(ERROR_INVALID_PARAMETER);
  if (sourceLength == -1)
    sourceLength = static_cast<int>(wcslen(source)) + 1;
  Sink<char> sink(destination, destinationLength);
  if (IsAnsiCodePage(codePage)) {
    bool usedDefault = false;
    for (int i = 0; i < sourceLength; ++i) {
      unsigned char byte;
      if (!platform::UnicodeToCp1252(source[i], &byte)) {
        byte = static_cast<unsigned char>(defaultChar ? *defaultChar : kDefaultChar);
        usedDefault = true;
        if (IsHighSurrogate(source[i]) && i + 1 < sourceLength && IsLowSurrogate(source[i + 1]))
          ++i;  // one character, one default
      }
      sink.Put(static_cast<char>(byte));
    }
    // Set before the result is known, so the caller learns of replacements even from a size query
    // or a buffer that was too small.
    if (usedDefaultChar)
      *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return sink.Result();
  }
  // UTF-8 can encode every character, so there is no default to choose and both default arguments
  // must be null.
  if (codePage != CP_UTF8 || defaultChar || usedDefaultChar)
    return FailWith(ERROR_INVALID_PARAMETER);
  for (int i = 0; i < sourceLength; ++i) {
    WCHAR unit = source[i];
    if (IsHighSurrogate(unit) && i + 1 < sourceLength && IsLowSurrogate(source[i + 1])) {
      PutUtf8(sink, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (source[i + 1] - 0xDC00));
      ++i;
    } else {
      // An unpaired surrogate has no UTF-8 form; it is written as EF BF BD.
      PutUtf8(sink, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacement : unit);
    }
  }
  return sink.Result();
}

// With a null destination, count is ignored and the loop only measures. One unit outside the code
// page makes the whole call return -1, and bytes already written stay there without a terminator.
size_t wcstombs(char* destination, const WCHAR* source, size_t count) {
  size_t written = 0;
  for (; *source; ++source) {
    unsigned char byte;
    if (!platform::UnicodeToCp1252(*source, &byte))
      return static_cast<size_t>(-1);
    if (destination) {
      // A full buffer returns count and gets no NUL, so a result equal to count means unterminated
      // text.
      if (written == count)
        return written;
      destination[written] = static_cast<char>(byte);
    }
    ++written;
  }
  if (destination && written < count)
    destination[written] = 0;
  return written;
}

// Unlike wcstombs this has no failure result, since each byte yields one unit; with a null
// destination it returns the length of source.
size_t mbstowcs(WCHAR* destination, const char* source, size_t count) {
  size_t written = 0;
  for (; *source; ++source) {
    if (destination) {
      if (written == count)
        return written;
      destination[written] = platform::Cp1252ToUnicode(static_cast<unsigned char>(*source));
    }
    ++written;
  }
  if (destination && written < count)
    destination[written] = 0;
  return written;
}
