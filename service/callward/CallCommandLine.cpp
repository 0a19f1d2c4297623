// Forming the command lines.

#include "service/callward/CallCommandLine.h"

namespace {

constexpr WCHAR kQuote = u'"';

// A quote would end the program's text token early; a control character
// (a line end, an escape, C1 codes) has no place in a caller's name and
// would reach the recording's file name.
bool IsDropped(WCHAR c) {
  return c == kQuote || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

void FormatCallPrepare(const WCHAR* callerText, WCHAR* out) {
  WCHAR* write = out;
  for (const WCHAR* option = kCallPrepareOption; *option; ++option)
    *write++ = *option;
  *write++ = u' ';
  *write++ = kQuote;
  int copied = 0;
  for (const WCHAR* read = callerText; *read && copied < kMaxCallerTextChars; ++read) {
    if (IsDropped(*read))
      continue;
    *write++ = *read;
    ++copied;
  }
  *write++ = kQuote;
  *write = 0;
}
