// Pictures for canvas tests: DIB sections filled pixel by pixel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace canvastest {

// A 24-bit picture of one colour.
inline HBITMAP SolidPicture(int width, int height, COLORREF color) {
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetPixel(dc, x, y, color);
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// A 24-bit grey picture whose rows (top first) hold the given grey values.
inline HBITMAP GreyPicture(int width, int height, std::initializer_list<int> values) {
  HBITMAP bitmap = SolidPicture(width, height, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  int i = 0;
  for (int value : values) {
    SetPixel(dc, i % width, i / width, RGB(value, value, value));
    ++i;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

}  // namespace canvastest
