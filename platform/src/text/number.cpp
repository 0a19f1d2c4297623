// Number parsing and printing of the C library on UTF-16 text.

#include <windows.h>

#include <climits>

namespace {

bool IsBlank(WCHAR character) {
  return character == u' ' || (character >= u'\t' && character <= u'\r');
}

int DigitValue(WCHAR character) {
  if (character >= u'0' && character <= u'9')
    return character - u'0';
  if (character >= u'a' && character <= u'z')
    return character - u'a' + 10;
  if (character >= u'A' && character <= u'Z')
    return character - u'A' + 10;
  return 99;
}

// The parts of a number in text: sign, base, digits, where it ended.
struct ParsedNumber {
  bool negative = false;
  bool overflow = false;  // the magnitude passed `limit`
  unsigned long long magnitude = 0;
  const WCHAR* end = nullptr;  // the text itself when no digit was read
};

// Reads blanks, a sign, an optional base prefix and digits; the magnitude
// stops growing at limit + 1 so that callers can saturate.
ParsedNumber ParseNumber(const WCHAR* text, int base, unsigned long long limit) {
  ParsedNumber number;
  number.end = text;
  if (!text || (base != 0 && (base < 2 || base > 36)))
    return number;
  const WCHAR* at = text;
  while (IsBlank(*at))
    ++at;
  if (*at == u'-' || *at == u'+')
    number.negative = *at++ == u'-';
  if ((base == 0 || base == 16) && at[0] == u'0' && (at[1] == u'x' || at[1] == u'X') && DigitValue(at[2]) < 16) {
    at += 2;
    base = 16;
  } else if (base == 0) {
    base = at[0] == u'0' ? 8 : 10;
  }
  const WCHAR* digits = at;
  for (int digit; (digit = DigitValue(*at)) < base; ++at) {
    if (number.magnitude > (limit - digit) / base) {
      number.overflow = true;
      number.magnitude = limit + 1;
    } else if (!number.overflow) {
      number.magnitude = number.magnitude * base + digit;
    }
  }
  if (at != digits)
    number.end = at;
  return number;
}

LONGLONG SaturateSigned(const ParsedNumber& number, LONGLONG minimum, LONGLONG maximum) {
  if (number.negative) {
    unsigned long long bound = static_cast<unsigned long long>(-(minimum + 1)) + 1;
    return number.magnitude >= bound ? minimum : -static_cast<LONGLONG>(number.magnitude);
  }
  return number.magnitude > static_cast<unsigned long long>(maximum) ? maximum
                                                                     : static_cast<LONGLONG>(number.magnitude);
}

WCHAR* FormatUnsigned(unsigned long long value, bool negative, WCHAR* buffer, int radix) {
  if (!buffer)
    return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = 0;
    return buffer;
  }
  WCHAR reversed[72];
  int length = 0;
  do {
    int digit = static_cast<int>(value % radix);
    reversed[length++] = static_cast<WCHAR>(digit < 10 ? u'0' + digit : u'a' + digit - 10);
    value /= radix;
  } while (value);
  WCHAR* out = buffer;
  if (negative)
    *out++ = u'-';
  while (length)
    *out++ = reversed[--length];
  *out = 0;
  return buffer;
}

}  // namespace

LONG wcstol(const WCHAR* text, WCHAR** end, int base) {
  ParsedNumber number = ParseNumber(text, base, static_cast<unsigned long long>(LONG_MAX) + 1);
  if (end)
    *end = const_cast<WCHAR*>(number.end);
  return static_cast<LONG>(SaturateSigned(number, INT32_MIN, INT32_MAX));
}

DWORD wcstoul(const WCHAR* text, WCHAR** end, int base) {
  ParsedNumber number = ParseNumber(text, base, UINT32_MAX);
  if (end)
    *end = const_cast<WCHAR*>(number.end);
  if (number.overflow)
    return UINT32_MAX;
  auto value = static_cast<DWORD>(number.magnitude);
  return number.negative ? static_cast<DWORD>(0u - value) : value;
}

LONG _wtol(const WCHAR* text) {
  return wcstol(text, nullptr, 10);
}

int _wtoi(const WCHAR* text) {
  return _wtol(text);
}

LONGLONG _wtoi64(const WCHAR* text) {
  ParsedNumber number = ParseNumber(text, 10, static_cast<unsigned long long>(LLONG_MAX) + 1);
  return SaturateSigned(number, LLONG_MIN, LLONG_MAX);
}

// A negative value is written with a sign only in base 10; other bases show
// its 32-bit two's complement, as the C library does.
WCHAR* _ltow(LONG value, WCHAR* buffer, int radix) {
  if (radix == 10 && value < 0)
    return FormatUnsigned(0ull - static_cast<LONGLONG>(value), true, buffer, radix);
  return FormatUnsigned(static_cast<DWORD>(value), false, buffer, radix);
}

WCHAR* _itow(int value, WCHAR* buffer, int radix) {
  return _ltow(value, buffer, radix);
}

WCHAR* _ultow(DWORD value, WCHAR* buffer, int radix) {
  return FormatUnsigned(value, false, buffer, radix);
}
