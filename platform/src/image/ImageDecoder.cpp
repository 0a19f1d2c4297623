#include "image/ImageDecoder.h"

#include "file/PathMap.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace image {

namespace {

// Larger pictures are refused before they are decoded.
const int kMaxSide = 8192;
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
  *outWidth = static_cast<int>(w < 1 ? 1 : (w > kMaxSide ? kMaxSide : w));
  *outHeight = static_cast<int>(h < 1 ? 1 : (h > kMaxSide ? kMaxSide : h));
}

}  // namespace

bool ReadDeviceFile(const WCHAR* devicePath, std::string* bytes) {
  std::string hostPath;
  DWORD error = 0;
  if (!devicePath || !platform::MapDevicePath(devicePath, &hostPath, &error))
    return false;
  FILE* file = fopen(hostPath.c_str(), "rb");
  if (!file)
    return false;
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

gdi::Dib* DecodePicture(const uint8_t* data, size_t size, const DecodeOptions& options) {
  if (!data || size == 0 || size > kMaxFileBytes)
    return nullptr;
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) || width <= 0 ||
      height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  unsigned char* rgb = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 3);
  if (!rgb)
    return nullptr;
  int outWidth = 0, outHeight = 0;
  TargetSize(width, height, options, &outWidth, &outHeight);
  const int bits = options.bitsPerPixel;
  gdi::Dib* dib = gdi::Dib::CreateSimple(outWidth, outHeight, bits == 8 || bits == 16 || bits == 32 ? bits : 24);
  if (dib) {
    std::vector<COLORREF> row(outWidth);
    for (int y = 0; y < outHeight; ++y) {
      const int sy = static_cast<int>(static_cast<long long>(y) * height / outHeight);
      const unsigned char* source = rgb + static_cast<size_t>(sy) * width * 3;
      for (int x = 0; x < outWidth; ++x) {
        const unsigned char* p = source + static_cast<size_t>(static_cast<long long>(x) * width / outWidth) * 3;
        row[x] = RGB(p[0], p[1], p[2]);
      }
      dib->Ops().writeRow(*dib, 0, y, outWidth, row.data());
    }
  }
  stbi_image_free(rgb);
  return dib;
}

}  // namespace image
