// Forming the command lines.

#include "service/callward/CallCommandLine.h"

namespace {

constexpr WCHAR kQuote = u'"';

}  // namespace

void FormatCallPrepare(const WCHAR* callerText, WCHAR* out) {
  WCHAR* write = out;
  for (const WCHAR* option = kCallPrepareOption; *option; ++option)
    *write++ = *option;
  *write++ = u' ';
  *write++ = kQuote;
  int copied = 0;
  for (const WCHAR* read = callerText; *read && copied < kMaxCallerTextChars; ++read) {
    if (*read == kQuote)
      continue;
    *write++ = *read;
    ++copied;
  }
  *write++ = kQuote;
  *write = 0;
}
