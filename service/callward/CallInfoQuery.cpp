// Asking the line about a call.

#include "service/callward/CallInfoQuery.h"

#include <new>

namespace {

constexpr DWORD kFirstCallInfoBytes = 328;
// Far beyond any real description (a number has at most a few hundred
// characters); a line that asks for more is not believed.
constexpr DWORD kMaxCallInfoBytes = 64 * 1024;

}  // namespace

CallInfoQuery::~CallInfoQuery() {
  delete[] reinterpret_cast<BYTE*>(m_info);
}

bool CallInfoQuery::Allocate(DWORD bytes) {
  delete[] reinterpret_cast<BYTE*>(m_info);
  m_bytes = 0;
  m_info = reinterpret_cast<LINECALLINFO*>(new (std::nothrow) BYTE[bytes]());
  if (!m_info)
    return false;
  m_bytes = bytes;
  m_info->dwTotalSize = bytes;
  return true;
}

bool CallInfoQuery::Query(HCALL call) {
  if (!Allocate(kFirstCallInfoBytes))
    return false;
  LONG result = lineGetCallInfo(call, m_info);
  if ((result == 0 || result == LINEERR_STRUCTURETOOSMALL) && m_info->dwNeededSize > m_info->dwTotalSize) {
    DWORD needed = m_info->dwNeededSize;
    if (needed > kMaxCallInfoBytes || !Allocate(needed))
      return false;
    result = lineGetCallInfo(call, m_info);
  }
  return result == 0;
}

void CallInfoQuery::ReadText(DWORD offset, DWORD size, WCHAR* out, int outChars) const {
  out[0] = 0;
  if (size == 0 || offset > m_bytes || size > m_bytes - offset || offset % sizeof(WCHAR) != 0)
    return;
  const WCHAR* text = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(m_info) + offset);
  size_t chars = size / sizeof(WCHAR);
  int written = 0;
  for (size_t i = 0; i < chars && text[i] && written < outChars - 1; ++i)
    out[written++] = text[i];
  out[written] = 0;
}

bool IsVoiceCall(HCALL call) {
  CallInfoQuery query;
  if (!query.Query(call))
    return false;
  const LINECALLINFO& info = query.Info();
  return (info.dwBearerMode & LINEBEARERMODE_VOICE) && (info.dwMediaMode & LINEMEDIAMODE_INTERACTIVEVOICE);
}
