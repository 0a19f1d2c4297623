// One call's LINECALLINFO, asked for with the telephony size protocol: a
// first buffer of 328 bytes, grown once to what the line says it needs.
#pragma once

#include <tapi.h>

class CallInfoQuery {
 public:
  CallInfoQuery() = default;
  ~CallInfoQuery();
  CallInfoQuery(const CallInfoQuery&) = delete;
  CallInfoQuery& operator=(const CallInfoQuery&) = delete;

  // True when the line described the call.
  [[nodiscard]] bool Query(HCALL call);

  // Valid after a successful Query, until this object goes.
  const LINECALLINFO& Info() const { return *m_info; }

  // The party number at offset/size of the variable part: at most
  // outChars - 1 characters up to its NUL; empty when the part lies
  // outside what the line filled.
  void ReadText(DWORD offset, DWORD size, WCHAR* out, int outChars) const;

 private:
  [[nodiscard]] bool Allocate(DWORD bytes);

  LINECALLINFO* m_info = nullptr;
  DWORD m_bytes = 0;
};

// True for a call that carries speech: voice bearer and interactive voice.
[[nodiscard]] bool IsVoiceCall(HCALL call);
