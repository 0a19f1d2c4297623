// BMP files: the file header, an info header of any of the usual sizes, a
// colour table or channel masks, then rows of 1, 4, 8, 16, 24 or 32 bits per
// pixel, bottom-up (or top-down for a negative height). Run-length
// compression is not read.
#include "image/PictureDecoder.h"

namespace image {

namespace {

// Offsets and sizes of the stored headers (little-endian on disk).
const size_t kFileHeaderBytes = 14;
// Holds the distance from the start of the file to the first stored row.
const size_t kPixelOffsetField = 10;
const uint32_t kCoreHeaderBytes = 12;  // 16-bit sizes, 3-byte colour table entries
const uint32_t kInfoHeaderBytes = 40;
const uint32_t kMaxInfoHeaderBytes = 124;  // the fifth version
const size_t kMasksOffset = 40;            // in a header of 52 bytes or more
const uint32_t kCompressionNone = 0;
const uint32_t kCompressionBitfields = 3;

// Put together byte by byte, so neither the host's byte order nor the alignment of p matters. The
// caller checks the bounds.
uint32_t Read16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Read32(const uint8_t* p) { return Read16(p) | (Read16(p + 2) << 16); }

// Scales one channel taken out of a pixel by its mask to 0..255.
class Channel {
 public:
  // Finds the mask's position and largest value: 0x03E0 gives a shift of 5 and a maximum of 31. A
  // zero mask must leave early, as the loop would never meet a set bit.
  explicit Channel(uint32_t mask) : m_mask(mask) {
    if (!mask)
      return;
    while (!(mask & 1)) {
      mask >>= 1;
      ++m_shift;
    }
    m_max = mask;  // the mask's bits, moved down: the largest value
  }
  uint8_t Of(uint32_t pixel) const {
    if (!m_max)
      return 0;
    // With mask 0x03E0, a stored 16 becomes 16 * 255 / 31 = 131 and 31 becomes 255. The product is
    // 64 bits wide because a wide mask would overflow 32.
    return static_cast<uint8_t>(static_cast<uint64_t>((pixel & m_mask) >> m_shift) * 255 / m_max);
  }

 private:
  uint32_t m_mask;
  uint32_t m_max = 0;
  int m_shift = 0;
};

// Filled and checked by ReadLayout; ReadRow relies on it without further checks.
struct BmpLayout {
  int width = 0;
  int height = 0;
  bool topDown = false;
  int bitsPerPixel = 0;
  uint32_t masks[3] = {};  // red, green, blue for 16 and 32 bits
  uint8_t palette[256][3] = {};  // red, green, blue
  size_t pixelOffset = 0;
  size_t stride = 0;
};

bool ReadPalette(const uint8_t* data, size_t size, size_t tableOffset, uint32_t headerBytes, uint32_t colorsUsed,
                 BmpLayout* layout) {
  const size_t entryBytes = headerBytes == kCoreHeaderBytes ? 3 : 4;
  const uint32_t most = 1u << layout->bitsPerPixel;
  // Zero means a full table, and a larger count is cut down to it: at 4 bits, 0 and 300 both read
  // 16 entries, while 10 reads 10. Entries not read stay black, so every index a pixel can hold
  // has a colour.
  const uint32_t count = colorsUsed && colorsUsed < most ? colorsUsed : most;
  if (tableOffset + count * entryBytes > size)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = data + tableOffset + i * entryBytes;  // blue, green, red
    layout->palette[i][0] = entry[2];
    layout->palette[i][1] = entry[1];
    layout->palette[i][2] = entry[0];
  }
  return true;
}

bool ReadMasks(const uint8_t* data, size_t size, size_t headerOffset, uint32_t headerBytes, uint32_t compression,
               BmpLayout* layout) {
  if (compression == kCompressionNone) {
    if (layout->bitsPerPixel == 16) {
      // Uncompressed 16-bit pixels hold five bits per channel, with the top bit unused.
      layout->masks[0] = 0x7C00, layout->masks[1] = 0x03E0, layout->masks[2] = 0x001F;
    } else {
      layout->masks[0] = 0xFF0000, layout->masks[1] = 0x00FF00, layout->masks[2] = 0x0000FF;
    }
    return true;
  }
  // Masks follow a 40-byte header; later versions hold them inside.
  const size_t offset = headerOffset + (headerBytes == kInfoHeaderBytes ? headerBytes : kMasksOffset);
  // Both cases come to byte 54 of the file, 14 + 40; the three masks take 12 bytes from there.
  if (offset + 12 > size)
    return false;
  for (int i = 0; i < 3; ++i)
    layout->masks[i] = Read32(data + offset + 4 * i);
  return true;
}

bool ReadLayout(const uint8_t* data, size_t size, BmpLayout* layout) {
  // Enough for the file header and the size field that opens the info header.
  if (size < kFileHeaderBytes + 4)
    return false;
  const uint32_t headerBytes = Read32(data + kFileHeaderBytes);
  if (headerBytes != kCoreHeaderBytes && (headerBytes < kInfoHeaderBytes || headerBytes > kMaxInfoHeaderBytes))
    return false;
  // From here on the header's fields can be read without further bounds checks.
  if (kFileHeaderBytes + headerBytes > size)
    return false;
  const uint8_t* header = data + kFileHeaderBytes;
  uint32_t compression = kCompressionNone;
  uint32_t colorsUsed = 0;
  int32_t height;
  if (headerBytes == kCoreHeaderBytes) {
    layout->width = static_cast<int>(Read16(header + 4));
    // The cast through 16 signed bits lets a short header's height be negative too.
    height = static_cast<int16_t>(Read16(header + 6));
    layout->bitsPerPixel = static_cast<int>(Read16(header + 10));
  } else {
    layout->width = static_cast<int32_t>(Read32(header + 4));
    height = static_cast<int32_t>(Read32(header + 8));
    layout->bitsPerPixel = static_cast<int>(Read16(header + 14));
    compression = Read32(header + 16);
    colorsUsed = Read32(header + 32);
  }
  layout->topDown = height < 0;
  // INT32_MIN has no positive counterpart, so negating it would overflow; it becomes 0 instead.
  layout->height = height < 0 ? (height == INT32_MIN ? 0 : -height) : height;
  if (!RgbImage::Fits(layout->width, layout->height))
    return false;
  const int bits = layout->bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return false;
  if (compression != kCompressionNone && !(compression == kCompressionBitfields && (bits == 16 || bits == 32)))
    return false;
  const size_t tableOffset = kFileHeaderBytes + headerBytes;
  // Up to 8 bits a pixel is an index and needs the palette; 16 and 32 bits need masks; 24 bits
  // need neither.
  if (bits <= 8 ? !ReadPalette(data, size, tableOffset, headerBytes, colorsUsed, layout)
                : bits != 24 && !ReadMasks(data, size, kFileHeaderBytes, headerBytes, compression, layout))
    return false;
  layout->pixelOffset = Read32(data + kPixelOffsetField);
  // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) /
  // 32 * 4 gives 12 bytes for 9 used.
  layout->stride = (static_cast<size_t>(layout->width) * bits + 31) / 32 * 4;
  // The offset is compared first so that the subtraction cannot wrap below zero. Passing means
  // every stored row lies inside the data.
  return layout->pixelOffset <= size && layout->stride * layout->height <= size - layout->pixelOffset;
}

void ReadRow(const BmpLayout& layout, const uint8_t* source, uint8_t* out) {
  const int bits = layout.bitsPerPixel;
  const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
  for (int x = 0; x < layout.width; ++x, out += 3) {
    if (bits <= 8) {
      const int bit = x * bits;
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 2 starts at bit 8 and takes
      // byte 1 shifted by 4, and x = 3 takes the same byte shifted by 0.
      const int index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
      out[0] = layout.palette[index][0], out[1] = layout.palette[index][1], out[2] = layout.palette[index][2];
    } else if (bits == 24) {
      const uint8_t* p = source + x * 3;
      // Stored as blue, green, red.
      out[0] = p[2], out[1] = p[1], out[2] = p[0];
    } else {
      const uint32_t pixel = bits == 16 ? Read16(source + x * 2) : Read32(source + x * 4);
      out[0] = red.Of(pixel), out[1] = green.Of(pixel), out[2] = blue.Of(pixel);
    }
  }
}

}  // namespace

DecodeResult DecodeBmp(const uint8_t* data, size_t size, RgbImage* image) {
  BmpLayout layout;
  // The layout is checked before anything is allocated, so a damaged header costs no image memory.
  if (!ReadLayout(data, size, &layout))
    return DecodeResult::Damaged;
  if (!image->Allocate(layout.width, layout.height))
    return DecodeResult::NoMemory;
  for (int y = 0; y < layout.height; ++y) {
    // In a bottom-up file of 3 rows, the top row y = 0 is stored last, as row 2.
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    ReadRow(layout, data + layout.pixelOffset + layout.stride * stored, image->Row(y));
  }
  return DecodeResult::Decoded;
}

}  // namespace image
