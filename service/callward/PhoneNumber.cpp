// Normalising and matching telephone numbers.

#include "service/callward/PhoneNumber.h"

namespace {

constexpr WCHAR kInternationalPrefix = u'+';

bool IsDigit(WCHAR c) {
  return c >= u'0' && c <= u'9';
}

int CountDigits(const WCHAR* text, size_t length) {
  int digits = 0;
  for (size_t i = 0; i < length; ++i)
    digits += IsDigit(text[i]) ? 1 : 0;
  return digits;
}

}  // namespace

int NormalizePhoneNumber(WCHAR* out, const WCHAR* number) {
  out[0] = 0;
  if (!number || wcslen(number) > static_cast<size_t>(kMaxPhoneNumberChars))
    return 0;
  WCHAR* write = out;
  const WCHAR* read = number;
  if (read[0] == u'0' && read[1] == u'0') {
    *write++ = kInternationalPrefix;
    read += 2;
  }
  while (*read && !(IsDigit(*read) && *read != u'0'))
    ++read;
  for (; *read; ++read) {
    if (IsDigit(*read))
      *write++ = *read;
  }
  *write = 0;
  return 1;
}

int PhoneNumbersMatch(const WCHAR* a, const WCHAR* b) {
  size_t lengthA = wcslen(a);
  size_t lengthB = wcslen(b);
  if (lengthA == 0 || lengthB == 0)
    return 0;
  size_t compared = 0;
  while (compared < lengthA && compared < lengthB && a[lengthA - 1 - compared] == b[lengthB - 1 - compared])
    ++compared;
  if (compared == lengthA && compared == lengthB)
    return CountDigits(a, lengthA) > 0 ? 1 : 0;
  if (compared != lengthA && compared != lengthB)
    return 0;
  const WCHAR* shorter = compared == lengthA ? a : b;
  return CountDigits(shorter, compared) >= kMinMatchingDigits ? 1 : 0;
}
