// Decoding picture bytes (BMP, PNG, JPEG, GIF) into DIB sections.
#pragma once

#include "gdi/Dib.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace image {

struct DecodeOptions {
  int bitsPerPixel = 24;  // 8 (grey palette), 16 (5-6-5), 24 or 32
  int scalePercent = 100;
  int maxWidth = 0;   // shrink to fit when positive
  int maxHeight = 0;
};

// A new, unregistered DIB, or null with the platform's error code in *error:
// ERROR_INVALID_DATA for unknown, corrupt or oversized data,
// ERROR_MOD_NOT_FOUND when the host library of the format is missing,
// ERROR_NOT_ENOUGH_MEMORY.
gdi::Dib* DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options, DWORD* error);

// Reads a whole file named by a device path ("\Skins\a.bmp"), found as the
// file calls find it. False when missing, unreadable or over 64 MB.
bool ReadDeviceFile(const WCHAR* devicePath, std::string* bytes);

}  // namespace image
