// Telephone numbers as the call watcher compares them: reduced to their
// digits (with "+" for an international prefix "00"), then matched from
// their ends, so that "0049 30 1234", "+49 30 1234" and "030 1234" are one
// number.
#pragma once

#include <windows.h>

// The longest number that is normalised; longer ones match nothing.
constexpr int kMaxPhoneNumberChars = 32;
// Room for a normalised number and its NUL.
constexpr int kNormalizedNumberChars = kMaxPhoneNumberChars + 2;

// A leading "00" becomes "+"; everything before the first digit 1-9 is
// skipped; from there on every digit is kept and every other character
// dropped ("030 1234" -> "301234"). out holds kNormalizedNumberChars.
// 0 when number is null or longer than kMaxPhoneNumberChars, else 1.
[[nodiscard]] int NormalizePhoneNumber(WCHAR* out, const WCHAR* number);

// Shortest tail of a longer number that counts as that number: a local
// number without its area code ("301234" of "+49301234"), but not the last
// digit or two of any number.
constexpr int kMinMatchingDigits = 6;

// 1 when both normalised numbers hold digits and are equal, or the shorter
// ends the longer and has at least kMinMatchingDigits digits; else 0.
[[nodiscard]] int PhoneNumbersMatch(const WCHAR* a, const WCHAR* b);
