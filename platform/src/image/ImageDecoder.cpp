#include "image/ImageDecoder.h"

#include "file/PathMap.h"
#include "image/PictureDecoder.h"

#include <cstdio>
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
  RgbImage picture;
  const DecodeResult result =
      size > kMaxFileBytes ? DecodeResult::Damaged : DecodePictureBytes(data, size, &picture);
  if (result != DecodeResult::Decoded) {
    *error = ErrorOf(result);
    return nullptr;
  }
  const int width = picture.Width(), height = picture.Height();
  int outWidth = 0, outHeight = 0;
  TargetSize(width, height, options, &outWidth, &outHeight);
  const int bits = options.bitsPerPixel;
  gdi::Dib* dib = gdi::Dib::CreateSimple(outWidth, outHeight, bits == 8 || bits == 16 || bits == 32 ? bits : 24);
  if (!dib) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  std::vector<COLORREF> row(outWidth);
  for (int y = 0; y < outHeight; ++y) {
    const uint8_t* source = picture.Row(static_cast<int>(static_cast<long long>(y) * height / outHeight));
    for (int x = 0; x < outWidth; ++x) {
      const uint8_t* p = source + static_cast<size_t>(static_cast<long long>(x) * width / outWidth) * 3;
      row[x] = RGB(p[0], p[1], p[2]);
    }
    dib->Ops().writeRow(*dib, 0, y, outWidth, row.data());
  }
  return dib;
}

}  // namespace image
