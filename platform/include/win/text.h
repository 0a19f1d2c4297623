// Text: the C library's UTF-16 string helpers as overloads on WCHAR, the
// platform's printf-style formatting, code-page conversions and the C
// library's random numbers.
//
// Formatting follows the platform's rules, not the host's: in the wide
// functions %s is a UTF-16 string and %S an 8-bit one (code page 1252), in
// the 8-bit ones the other way round; %hs/%ls name the width explicitly. %c
// and %C likewise. The size prefix l is 32 bits (LONG, DWORD), ll and I64
// are 64 bits, I, z and t are pointer-sized. A null string prints as
// "(null)". The 0 flag pads strings with zeros too. %p prints the pointer as
// 16 upper-case hex digits. %n writes nothing (it is skipped with its
// argument). An unknown conversion prints its character.
#pragma once

#include "win/types.h"

// The host's C headers come first: their std:: names are taken from the
// global ones declared so far, and must not pick up the WCHAR overloads below.
#include <cstdarg>
#include <cstddef>
#include <cstdlib>  // rand and srand: declared by the host, defined by the layer
#include <cstring>
#include <cwchar>
#include <cwctype>

// ---- Lengths, copies, comparisons ---------------------------------------------

size_t wcslen(const WCHAR* text);
size_t wcsnlen(const WCHAR* text, size_t maximum);
WCHAR* wcscpy(WCHAR* destination, const WCHAR* source);
// Copies at most count units and pads with NULs; like the C library's, it
// leaves the destination unterminated when the source has count or more.
WCHAR* wcsncpy(WCHAR* destination, const WCHAR* source, size_t count);
WCHAR* wcscat(WCHAR* destination, const WCHAR* source);
WCHAR* wcsncat(WCHAR* destination, const WCHAR* source, size_t count);  // always terminates
int wcscmp(const WCHAR* left, const WCHAR* right);
int wcsncmp(const WCHAR* left, const WCHAR* right, size_t count);
// Without case: both sides folded by towlower, then compared as code units.
int _wcsicmp(const WCHAR* left, const WCHAR* right);
int _wcsnicmp(const WCHAR* left, const WCHAR* right, size_t count);
#define wcsicmp _wcsicmp
#define wcsnicmp _wcsnicmp
WCHAR* wcschr(WCHAR* text, WCHAR character);
const WCHAR* wcschr(const WCHAR* text, WCHAR character);
WCHAR* wcsrchr(WCHAR* text, WCHAR character);
const WCHAR* wcsrchr(const WCHAR* text, WCHAR character);
WCHAR* wcsstr(WCHAR* text, const WCHAR* part);
const WCHAR* wcsstr(const WCHAR* text, const WCHAR* part);
WCHAR* wcspbrk(WCHAR* text, const WCHAR* set);
const WCHAR* wcspbrk(const WCHAR* text, const WCHAR* set);
size_t wcsspn(const WCHAR* text, const WCHAR* set);
size_t wcscspn(const WCHAR* text, const WCHAR* set);
// A copy from malloc (release it with free), or null.
WCHAR* _wcsdup(const WCHAR* text);
WCHAR* _wcslwr(WCHAR* text);  // in place, by towlower
WCHAR* _wcsupr(WCHAR* text);  // in place, by towupper

// The same for 8-bit text: ASCII letters only.
int _stricmp(const char* left, const char* right);
int _strnicmp(const char* left, const char* right, size_t count);

// The kernel's string calls.
int lstrlenW(LPCWSTR text);  // 0 for null
LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source);
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int count);  // always terminates within count
LPWSTR lstrcatW(LPWSTR destination, LPCWSTR source);
int lstrcmpW(LPCWSTR left, LPCWSTR right);
int lstrcmpiW(LPCWSTR left, LPCWSTR right);

// ---- Case ---------------------------------------------------------------------------

// A fixed folding, independent of the host's locale, so that stored hashes
// of lower-cased names stay valid: ASCII, Latin-1, Latin Extended-A and
// Additional, Greek, Cyrillic, Armenian, Roman numerals, circled and
// full-width letters. Other characters are their own case.
WCHAR towlower(WCHAR character);
WCHAR towupper(WCHAR character);

// ---- Numbers -------------------------------------------------------------------------

// Leading blanks, an optional sign, decimal digits; 0 when there are none
// (or the text is null).
// Out-of-range values saturate to the 32-bit bounds.
LONG _wtol(const WCHAR* text);
int _wtoi(const WCHAR* text);
LONGLONG _wtoi64(const WCHAR* text);
// Base 0 (detect 0x and 0), or 2 to 36. *end gets the first unused unit
// (the text itself when nothing was read). Saturates like _wtol; wcstoul
// gives 0xFFFFFFFF on overflow and negates a leading '-' as the C library does.
LONG wcstol(const WCHAR* text, WCHAR** end, int base);
DWORD wcstoul(const WCHAR* text, WCHAR** end, int base);
WCHAR* _itow(int value, WCHAR* buffer, int radix);
WCHAR* _ltow(LONG value, WCHAR* buffer, int radix);
WCHAR* _ultow(DWORD value, WCHAR* buffer, int radix);

// ---- Formatting ----------------------------------------------------------------------

// Unbounded forms: the caller's buffer must hold the whole result.
int swprintf(WCHAR* buffer, const WCHAR* format, ...);
int vswprintf(WCHAR* buffer, const WCHAR* format, va_list arguments);
// Bounded forms that always terminate: -1 when the result was cut.
int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list arguments);
// At most count units: the length when it fit with room for the NUL; count
// (and no NUL) when it fit exactly; -1 (and no NUL) when it was cut.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...);
int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list arguments);
// At most 1024 units with the NUL; the result is cut to fit.
int wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments);
#define wsprintf wsprintfW
#define wvsprintf wvsprintfW

// 8-bit forms with the same rules (%s is 8-bit here, %S UTF-16).
int _snprintf(char* buffer, size_t count, const char* format, ...);
int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments);
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);

// ---- Code pages ------------------------------------------------------------------------

// The device's 8-bit code page (CP_ACP, CP_OEMCP) is the western 1252.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// Length -1 means "up to and with the NUL". A zero output size asks for the
// size needed. A short output fails with ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR destination,
                        int destinationLength);
// Characters code page 1252 lacks become defaultChar (or '?') and set
// *usedDefaultChar; both must be null for CP_UTF8.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, LPSTR destination,
                        int destinationLength, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The C library's conversions, in code page 1252. A null destination asks
// for the length. wcstombs returns (size_t)-1 for a character 1252 lacks.
size_t wcstombs(char* destination, const WCHAR* source, size_t count);
size_t mbstowcs(WCHAR* destination, const char* source, size_t count);

// ---- Random numbers -------------------------------------------------------------------

// The platform C library's generator, shared by every module of the process
// (the layer's definitions take the place of the host's): state = state *
// 214013 + 2531011, result = bits 16-30 of the state. Never seeded, the first
// value is 41.
#undef RAND_MAX
#define RAND_MAX 0x7FFF
