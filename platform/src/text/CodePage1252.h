// The device's western 8-bit code page: ASCII and Latin-1, with typographic
// characters in 0x80-0x9F. The five bytes it leaves undefined map to the
// control characters of the same value and back, so every byte survives a
// round trip.
#pragma once

#include <windows.h>

namespace platform {

WCHAR Cp1252ToUnicode(unsigned char byte);
// False (and *byte untouched) for a character the code page lacks.
bool UnicodeToCp1252(WCHAR character, unsigned char* byte);

}  // namespace platform
