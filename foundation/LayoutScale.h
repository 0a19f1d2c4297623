// Layout units to pixels, for dialogs laid out in code. One process-wide
// object: the border width is the density factor (1 on 96-DPI screens, 2 on
// 192-DPI ones), and the small 176 x 220 screen shrinks by 220/300. The
// factors are taken at first use and never refreshed, also when the screen
// turns.
#pragma once

#include <windows.h>

class LayoutScale {
 public:
  LayoutScale() = default;
  LayoutScale(const LayoutScale&) = delete;
  LayoutScale& operator=(const LayoutScale&) = delete;
  virtual ~LayoutScale() = default;

  // value x factor, divided with truncation toward zero.
  static int ScaleX(int value);
  static int ScaleY(int value);
  // Computes the factors.
  static void Init();

 private:
  static LayoutScale& Instance();

  int m_xNum = -1;
  int m_xDen = -1;
  int m_yNum = -1;
  int m_yDen = -1;
};

// The portrait 176 x 220 screen (220 x 176 does not count).
BOOL IsScreen176x220();
