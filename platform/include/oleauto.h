// Counted strings of the automation interfaces: a BSTR points at UTF-16
// text with a NUL after it and its byte length in the four bytes before it.
// Whoever receives one from a property frees it with SysFreeString.
#pragma once

#include <windows.h>

typedef WCHAR* BSTR;

BSTR SysAllocString(const WCHAR* text);  // null text gives null
BSTR SysAllocStringLen(const WCHAR* text, UINT length);  // null text: length characters of 0
void SysFreeString(BSTR text);           // null is allowed
UINT SysStringLen(BSTR text);            // 0 for null
