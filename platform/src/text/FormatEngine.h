// The printf-style engine behind every formatting call of the platform, for
// UTF-16 and 8-bit output (the rules are listed in win/text.h).
#pragma once

#include <windows.h>

#include <cstdarg>

namespace platform {

// Writes at most capacity units of the result into buffer (which may be null
// when capacity is 0) and no NUL; returns the length of the whole result, so
// callers see whether it was cut.
size_t FormatWide(WCHAR* buffer, size_t capacity, const WCHAR* format, va_list arguments);
size_t FormatNarrow(char* buffer, size_t capacity, const char* format, va_list arguments);

}  // namespace platform
