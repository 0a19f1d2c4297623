#include "image/ImageDecoder.h"

#include "file/PathMap.h"
#include "image/PictureDecoder.h"
#include "image/PngPicture.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace image {

namespace {

const size_t kMaxFileBytes = 64u << 20;

// The size after scaling and fitting into the maximum box, at least 1 x 1.
void TargetSize(int width, int height, const DecodeOptions& options, int* outWidth, int* outHeight) {
  const int scale = options.scalePercent > 0 ? options.scalePercent : 100;
  long long w = static_cast<long long>(width) * scale / 100;
  long long h = static_cast<long long>(height) * scale / 100;
  if (options.maxWidth > 0 && w > options.maxWidth) {
    h = h * options.maxWidth / w;
    w = options.maxWidth;
  }
  if (options.maxHeight > 0 && h > options.maxHeight) {
    w = w * options.maxHeight / h;
    h = options.maxHeight;
  }
  const long long most = RgbImage::kMaxSide;
  *outWidth = static_cast<int>(w < 1 ? 1 : (w > most ? most : w));
  *outHeight = static_cast<int>(h < 1 ? 1 : (h > most ? most : h));
}

DWORD ErrorOf(DecodeResult result) {
  switch (result) {
    case DecodeResult::Decoded:
      return ERROR_SUCCESS;
    case DecodeResult::NoMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case DecodeResult::NoLibrary:
      return ERROR_MOD_NOT_FOUND;
    case DecodeResult::Damaged:
      break;
  }
  return ERROR_INVALID_DATA;
}


// floor(i * from / to) for i = 0, 1, 2, ... in integer steps: the source
// pixel or row that target pixel or row i shows.
class NearestSteps {
 public:
  NearestSteps(int from, int to) : m_whole(from / to), m_part(from % to), m_to(to) {}
  int Value() const { return m_value; }
  void Next() {
    m_value += m_whole;
    m_remainder += m_part;
    if (m_remainder >= m_to) {
      m_remainder -= m_to;
      ++m_value;
    }
  }

 private:
  const int m_whole;
  const int m_part;
  const int m_to;
  int m_value = 0;
  int m_remainder = 0;
};

int DibBits(const DecodeOptions& options) {
  const int bits = options.bitsPerPixel;
  return bits == 8 || bits == 16 || bits == 32 ? bits : 24;
}

// The picture scaled to the options' size (nearest pixel) in a new DIB of
// their depth, in one pass over each target row.
gdi::Dib* ToDib(const RgbImage& picture, const DecodeOptions& options, DWORD* error) {
  const int width = picture.Width(), height = picture.Height();
  int outWidth = 0, outHeight = 0;
  TargetSize(width, height, options, &outWidth, &outHeight);
  // Every row is written below; 32-bit pixels keep a fourth byte it leaves.
  const int bits = DibBits(options);
  gdi::Dib* dib =
      gdi::Dib::CreateSimple(outWidth, outHeight, bits, bits == 32 ? gdi::DibPixels::Zeroed : gdi::DibPixels::WrittenWhole);
  if (!dib) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  std::vector<uint32_t> offsets(outWidth);
  NearestSteps column(width, outWidth);
  for (int x = 0; x < outWidth; ++x, column.Next())
    offsets[x] = static_cast<uint32_t>(column.Value() * picture.Channels());
  NearestSteps row(height, outHeight);
  for (int y = 0; y < outHeight; ++y, row.Next())
    dib->Ops().writeRgbRow(*dib, y, outWidth, picture.Row(row.Value()), offsets.data());
  return dib;
}

// Turns rows of red, green, blue into the DIB's blue, green, red. libpng
// can give that order itself, but its pass over each row costs a fifth of
// the whole decoding; this one, through a copy of the row, vectorises.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IMAGE_VECTOR_FORMS __attribute__((target_clones("avx2", "default")))
#else
#define IMAGE_VECTOR_FORMS
#endif
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize")
IMAGE_VECTOR_FORMS void SwapRedAndBlue(const uint8_t* __restrict rgb, int count, uint8_t* __restrict bgr) {
  for (int i = 0; i < count; ++i) {
    bgr[3 * i] = rgb[3 * i + 2];
    bgr[3 * i + 1] = rgb[3 * i + 1];
    bgr[3 * i + 2] = rgb[3 * i];
  }
}
#pragma GCC pop_options

void RgbRowsToBgr(gdi::Dib& dib) {
  std::vector<uint8_t> row(static_cast<size_t>(dib.Width()) * 3);
  for (int y = 0; y < dib.Height(); ++y) {
    memcpy(row.data(), dib.Row(y), row.size());
    SwapRedAndBlue(row.data(), dib.Width(), dib.Row(y));
  }
}

// A PNG without alpha, kept at its size in a 24-bit DIB, is decoded by libpng
// straight into the DIB's rows; any other goes through an RgbImage, with its
// alpha (left out of the DIB) only when the file has some.
gdi::Dib* DecodePngPicture(const uint8_t* data, size_t size, const DecodeOptions& options, DWORD* error) {
  PngPicture png;
  DecodeResult result = png.Open(data, size);
  if (result != DecodeResult::Decoded) {
    *error = ErrorOf(result);
    return nullptr;
  }
  int outWidth = 0, outHeight = 0;
  TargetSize(png.Width(), png.Height(), options, &outWidth, &outHeight);
  if (DibBits(options) == 24 && !png.HasAlpha() && outWidth == png.Width() && outHeight == png.Height()) {
    gdi::Dib* dib = gdi::Dib::CreateSimple(outWidth, outHeight, 24, gdi::DibPixels::WrittenWhole);
    if (!dib) {
      *error = ERROR_NOT_ENOUGH_MEMORY;
      return nullptr;
    }
    // Bottom-up: the bottom row first in memory.
    result = png.Read(PngPicture::Layout::Rgb, dib->Bits(), dib->TopDown() ? dib->Stride() : -dib->Stride());
    if (result == DecodeResult::Decoded) {
      RgbRowsToBgr(*dib);
      return dib;
    }
    delete dib;
    *error = ErrorOf(result);
    return nullptr;
  }
  RgbImage picture;
  result = png.Read(&picture);
  if (result != DecodeResult::Decoded) {
    *error = ErrorOf(result);
    return nullptr;
  }
  return ToDib(picture, options, error);
}

}  // namespace

bool ReadDeviceFile(const WCHAR* devicePath, std::string* bytes) {
  DWORD error = 0;
  const int fd = devicePath ? platform::OpenDeviceFileForReading(devicePath, &error) : -1;
  FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
  if (!file) {
    if (fd >= 0)
      close(fd);
    return false;
  }
  bytes->clear();
  char buffer[32768];
  size_t read;
  bool ok = true;
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes->size() + read > kMaxFileBytes) {
      ok = false;
      break;
    }
    bytes->append(buffer, read);
  }
  ok = ok && !ferror(file);
  fclose(file);
  return ok;
}

gdi::Dib* DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options, DWORD* error) {
  if (data && size <= kMaxFileBytes && IsPng(data, size))
    return DecodePngPicture(data, size, options, error);
  RgbImage picture;
  const DecodeResult result =
      size > kMaxFileBytes ? DecodeResult::Damaged : DecodePictureBytes(data, size, &picture);
  if (result != DecodeResult::Decoded) {
    *error = ErrorOf(result);
    return nullptr;
  }
  return ToDib(picture, options, error);
}

}  // namespace image
