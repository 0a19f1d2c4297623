// The formatting calls; each one only decides how its result is bounded and
// terminated (see win/text.h).

#include <windows.h>

#include "text/FormatEngine.h"

using platform::FormatNarrow;
using platform::FormatWide;

namespace {

// The platform's wsprintf writes at most this many units with the NUL.
constexpr size_t kWsprintfLimit = 1024;

// Unbounded: the caller promised room for the whole result.
constexpr size_t kUnbounded = static_cast<size_t>(-1) / 4;

// The capacity leaves out the NUL, so buffer must have room for one unit more. The return value is
// what was stored, not the length the engine reported.
template <typename Char>
int Terminate(Char* buffer, size_t capacity, size_t length) {
  size_t written = length < capacity ? length : capacity;
  buffer[written] = 0;
  return static_cast<int>(written);
}

// Bounded and terminated: -1 when the result did not fit with its NUL.
int CutWide(WCHAR* buffer, size_t count, const WCHAR* format, va_list arguments) {
  if (!buffer || count == 0)
    return -1;
  // One unit is kept back for the NUL. With count 8 a 7-unit result returns 7; an 8-unit one is
  // cut to 7, terminated, and returns -1.
  size_t length = FormatWide(buffer, count - 1, format, arguments);
  Terminate(buffer, count - 1, length);
  return length < count ? static_cast<int>(length) : -1;
}

// The classic bounded form: terminated only when there is room for the NUL.
template <typename Char, typename Format>
int BoundedWithoutNul(Char* buffer, size_t count, const Char* format, va_list arguments, Format formatText) {
  // Null is allowed with count 0, where an empty result returns 0 and a longer one -1, so this is
  // no way to measure.
  if (!buffer && count)
    return -1;
  size_t length = formatText(buffer, count, format, arguments);
  // With count 4, "abc" is terminated and returns 3, "abcd" fills the buffer without a NUL and
  // returns 4, and "abcde" leaves "abcd" and returns -1.
  if (length < count) {
    buffer[length] = 0;
    return static_cast<int>(length);
  }
  return length == count ? static_cast<int>(count) : -1;
}

}  // namespace

int vswprintf(WCHAR* buffer, const WCHAR* format, va_list arguments) {
  return Terminate(buffer, kUnbounded, FormatWide(buffer, kUnbounded, format, arguments));
}

int swprintf(WCHAR* buffer, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The callee consumes arguments, so afterwards the list must not be read again, only ended.
  int result = vswprintf(buffer, format, arguments);
  va_end(arguments);
  return result;
}

// Unlike _vsnwprintf, a cut result is still terminated here.
int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list arguments) {
  return CutWide(buffer, count, format, arguments);
}

int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = CutWide(buffer, count, format, arguments);
  va_end(arguments);
  return result;
}

int _vsnwprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list arguments) {
  return BoundedWithoutNul(buffer, count, format, arguments, FormatWide);
}

int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = _vsnwprintf(buffer, count, format, arguments);
  va_end(arguments);
  return result;
}

int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list arguments) {
  if (!buffer)
    return 0;
  // At most 1023 units and the NUL are written, and a cut is not reported: a 2000-unit result
  // returns 1023.
  return Terminate(buffer, kWsprintfLimit - 1, FormatWide(buffer, kWsprintfLimit - 1, format, arguments));
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = wvsprintfW(buffer, format, arguments);
  va_end(arguments);
  return result;
}

// Here count is in bytes; an exact fit comes back without a NUL, so callers must not take buffer
// for a terminated string when the result equals count.
int _vsnprintf(char* buffer, size_t count, const char* format, va_list arguments) {
  return BoundedWithoutNul(buffer, count, format, arguments, FormatNarrow);
}

int _snprintf(char* buffer, size_t count, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = _vsnprintf(buffer, count, format, arguments);
  va_end(arguments);
  return result;
}

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments) {
  if (!buffer)
    return 0;
  // The same limit counts bytes here, so the buffer receives at most 1024 of them with the NUL.
  return Terminate(buffer, kWsprintfLimit - 1, FormatNarrow(buffer, kWsprintfLimit - 1, format, arguments));
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = wvsprintfA(buffer, format, arguments);
  va_end(arguments);
  return result;
}
