/*
 * Satisfies the encoder interface without producing output: Open stores the format, and GetFormat
 * hands out a pointer to that stored copy.
 */
#include "audio/codecs/NullEncoder.h"

#include <new>

#include <windows.h>

Encoder* CreateNullEncoder() { return new (std::nothrow) NullEncoder(); }

BOOL NullEncoder::Open(Stream* output, const FormatBlock* format) {
  if (!format)
    return FALSE;
  m_format = *format;
  return TRUE;
}

// TRUE even for a null buffer, as nothing is read from it.
BOOL NullEncoder::Encode(AudioBuffer* buffer) { return TRUE; }

int NullEncoder::Control(DWORD id, UINT_PTR a, UINT_PTR b) { return 0; }

void NullEncoder::GetFormat(FormatBlock** out) {
  if (out)
    *out = &m_format;
}

BOOL NullEncoder::Finish() { return TRUE; }

LONG NullEncoder::AddRef() { return InterlockedIncrement(&m_refCount); }

LONG NullEncoder::Release() {
  const LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0)
    delete this;
  return count;
}
