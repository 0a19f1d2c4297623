// Little-endian reading and writing of stored byte layouts.
#pragma once

#include <windows.h>

// Storing single bytes works at unaligned addresses too and does not depend on the processor's
// byte order.
inline void PutLe16(BYTE* at, WORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
}

inline WORD GetLe16(const BYTE* at) { return static_cast<WORD>(at[0] | at[1] << 8); }

inline void PutLe32(BYTE* at, DWORD value) {
  at[0] = static_cast<BYTE>(value);
  at[1] = static_cast<BYTE>(value >> 8);
  at[2] = static_cast<BYTE>(value >> 16);
  at[3] = static_cast<BYTE>(value >> 24);
}

// Each byte is widened to DWORD first; as an int, a top byte of 0x80 or more would be shifted into
// the sign bit.
inline DWORD GetLe32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}
