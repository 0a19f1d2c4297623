// Writes bitmaps as PNG files on the host, for tests and for looking.
#include "gdi/DeviceContext.h"

#include <vocel/gdidebug.h>

#include <cstdio>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

void AppendToFile(void* context, void* data, int size) { fwrite(data, 1, size, static_cast<FILE*>(context)); }

bool WriteDib(const gdi::Dib& dib, const std::string& hostPath) {
  const int width = dib.Width(), height = dib.Height();
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  std::vector<COLORREF> row(width);
  for (int y = 0; y < height; ++y) {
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
  const bool ok = stbi_write_png_to_func(&AppendToFile, file, width, height, 3, rgb.data(), width * 3) != 0;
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
