#include "image/ImageDecoder.h"

#include "file/PathMap.h"
#include "image/PictureDecoder.h"
#include "image/PngPicture.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <sys/platform/x86.h>
#include <tmmintrin.h>
#endif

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

// Turns a row of red, green, blue pixels into the DIB's blue, green, red, in
// place. libpng can give that order itself, but its pass over each row cost
// a fifth of the whole decoding; this one takes 16 pixels at a time.
void SwapRedAndBluePlain(uint8_t* row, int from, int count) {
  for (int i = from; i < count; ++i) {
    const uint8_t red = row[3 * i];
    row[3 * i] = row[3 * i + 2];
    row[3 * i + 2] = red;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// 48 bytes a step, read whole before any is written. Each output vector
// takes its bytes from the input vectors it overlaps; index -128 gives 0.
__attribute__((target("ssse3"))) int SwapRedAndBlueBlocks(uint8_t* row, int count) {
  const char z = -128;
  const __m128i firstFromA = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, z);
  const __m128i firstFromB = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, z, 1);
  const __m128i secondFromA = _mm_setr_epi8(z, 15, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i secondFromB = _mm_setr_epi8(0, z, 4, 3, 2, 7, 6, 5, 10, 9, 8, 13, 12, 11, z, 15);
  const __m128i secondFromC = _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, z, z, 0, z);
  const __m128i thirdFromB = _mm_setr_epi8(14, z, z, z, z, z, z, z, z, z, z, z, z, z, z, z);
  const __m128i thirdFromC = _mm_setr_epi8(z, 3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    __m128i* p = reinterpret_cast<__m128i*>(row + 3 * i);
    const __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1), c = _mm_loadu_si128(p + 2);
    _mm_storeu_si128(p, _mm_or_si128(_mm_shuffle_epi8(a, firstFromA), _mm_shuffle_epi8(b, firstFromB)));
    _mm_storeu_si128(p + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, secondFromA), _mm_shuffle_epi8(b, secondFromB)),
                                         _mm_shuffle_epi8(c, secondFromC)));
    _mm_storeu_si128(p + 2, _mm_or_si128(_mm_shuffle_epi8(b, thirdFromB), _mm_shuffle_epi8(c, thirdFromC)));
  }
  return i;
}

// Asked of what the loader found out about the processor: the compiler's
// own check would bring a constructor of its runtime that asks the
// processor again, in every process, at every start.
bool HasBlockSwap() {
  static const bool has = CPU_FEATURE_ACTIVE(SSSE3);
  return has;
}
#endif

void RgbRowsToBgr(gdi::Dib& dib) {
  for (int y = 0; y < dib.Height(); ++y) {
    int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasBlockSwap())
      done = SwapRedAndBlueBlocks(dib.Row(y), dib.Width());
#endif
    SwapRedAndBluePlain(dib.Row(y), done, dib.Width());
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
  if (fd < 0)
    return false;
  // Plain reads, no stream: a picture of a skin takes one read and the read
  // that finds the end.
  bytes->clear();
  char buffer[32768];
  bool ok = true;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    if (bytes->size() + static_cast<size_t>(got) > kMaxFileBytes) {
      ok = false;
      break;
    }
    bytes->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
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
