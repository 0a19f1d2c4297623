// The byte layout of a compiled resource blob: the program's linked resources
// and, as a file of its own, a language module. Written by the resource
// compiler (platform/tools/rc), read by ResourceBlob. All fields are
// little-endian; docs/platform-resources.md describes the layout in full.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {
namespace resformat {

constexpr uint32_t kMagic = 0x53455256;  // "VRES"
constexpr uint16_t kVersion = 1;

// Field offsets of the 32-byte header.
constexpr size_t kHeaderSize = 32;
constexpr size_t kMagicAt = 0;           // u32 kMagic
constexpr size_t kVersionAt = 4;         // u16 kVersion
constexpr size_t kLanguageAt = 6;        // u16 language id of the texts
constexpr size_t kTotalSizeAt = 8;       // u32 size of the whole blob in bytes
constexpr size_t kEntryCountAt = 12;     // u32 number of directory entries
constexpr size_t kEntriesOffsetAt = 16;  // u32 where the directory starts
constexpr size_t kNamesOffsetAt = 20;    // u32 where the name pool starts
constexpr size_t kNamesSizeAt = 24;      // u32 size of the name pool in bytes
constexpr size_t kChecksumAt = 28;       // u32 CRC-32 of every byte after the header

// One directory entry: 16 bytes. Entries are sorted by (type, name) with
// KeyLess below, strictly increasing.
constexpr size_t kEntrySize = 16;
constexpr size_t kEntryTypeAt = 0;   // u32 key
constexpr size_t kEntryNameAt = 4;   // u32 key
constexpr size_t kEntryDataAt = 8;   // u32 offset of the data
constexpr size_t kEntrySizeAt = 12;  // u32 size of the data in bytes

// A key is a numeric id (at most 0xFFFF) or, with kNamedKey set, the byte
// offset of an upper-case, NUL-terminated UTF-16 name in the name pool.
constexpr uint32_t kNamedKey = 0x80000000u;
constexpr uint32_t kMaxNumericId = 0xFFFFu;

// Resource data starts on this boundary (dialog templates hold DWORDs).
constexpr size_t kDataAlignment = 4;

// Numeric resource types as the platform numbers them.
constexpr uint32_t kTypeBitmap = 2;
constexpr uint32_t kTypeMenu = 4;
constexpr uint32_t kTypeDialog = 5;
constexpr uint32_t kTypeString = 6;
constexpr uint32_t kTypeRcData = 10;
constexpr uint32_t kTypeGroupIcon = 14;

inline uint16_t ReadU16(const unsigned char* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline uint32_t ReadU32(const unsigned char* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

inline void WriteU16(unsigned char* at, uint16_t value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}

inline void WriteU32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Case folding of resource names: ASCII letters only, so the compiler and
// the reader agree whatever the host's locale.
inline char16_t FoldNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// CRC-32 (reflected polynomial 0xEDB88320, initial and final inversion).
uint32_t Checksum(const unsigned char* data, size_t length);

}  // namespace resformat
}  // namespace platform
