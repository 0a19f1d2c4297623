// Writes bitmaps as PNG files on the host, for tests and for looking.
#include "gdi/DeviceContext.h"
#include "hostlib/Png.h"

#include <vocel/gdidebug.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Copies the bitmap into a packed RGB buffer, row 0 first, and lets libpng write it. False when
// libpng is missing, the file cannot be opened, or writing or closing it fails.
bool WriteDib(const gdi::Dib& dib, const std::string& hostPath) {
  const platform::hostlib::PngFunctions* png = platform::hostlib::Png(nullptr);
  if (!png)
    return false;
  const int width = dib.Width(), height = dib.Height();
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  std::vector<COLORREF> row(width);
  for (int y = 0; y < height; ++y) {
    // readRow delivers COLORREFs, so the loop below needs no knowledge of the bitmap's depth.
    dib.Ops().readRow(dib, 0, y, width, row.data());
    unsigned char* out = rgb.data() + static_cast<size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      out[x * 3] = GetRValue(row[x]);
      out[x * 3 + 1] = GetGValue(row[x]);
      out[x * 3 + 2] = GetBValue(row[x]);
    }
  }
  FILE* file = fopen(hostPath.c_str(), "wb");
  if (!file)
    return false;
  png_image image;
  // libpng expects the fields not set here, its opaque pointer among them, to be zero.
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The second 0 is the row stride, which libpng takes as rows without padding, matching rgb.
  const bool ok = png->png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  png->png_image_free(&image);
  // fclose comes first so the file is closed even after a failed write; buffered bytes may also
  // fail only here.
  return fclose(file) == 0 && ok;
}

}  // namespace

namespace gdidebug {

bool WriteBitmapPng(HBITMAP bitmap, const std::string& hostPath) {
  const gdi::Dib* dib = gdi::Lookup<gdi::Dib>(bitmap);
  return dib && WriteDib(*dib, hostPath);
}

bool WriteDcPng(HDC hdc, const std::string& hostPath) {
  const gdi::DeviceContext* dc = gdi::Lookup<gdi::DeviceContext>(hdc);
  return dc && dc->target && WriteDib(*dc->target, hostPath);
}

}  // namespace gdidebug
