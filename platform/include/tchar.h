// Generic-text names: text on this platform is always UTF-16.
#pragma once

#include <windows.h>

// Plain macro substitution turns each generic-text call into its wide-character counterpart, so
// lengths and counts are in WCHARs, not bytes.
typedef WCHAR _TCHAR;
typedef WCHAR _TSCHAR;

#define _tcslen wcslen
#define _tcscpy wcscpy
// Writes no NUL when the source fills the count: "ABCD" with count 4 stays unterminated.
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcstol wcstol
#define _tcstoul wcstoul
// Gives 0 for text without a number, the same as for "0"; _tcstol's end pointer tells them apart.
#define _ttol _wtol
#define _ttoi _wtoi
#define _itot _itow
#define _stprintf swprintf
#define _sntprintf _snwprintf
#define _vstprintf vswprintf
#define _vsntprintf _vsnwprintf
#define _totlower towlower
#define _totupper towupper
