// System metrics of the configured screen. The screen is 240x320 unless the
// environment variable VOCEL_SCREEN says WIDTHxHEIGHT; sizes of borders, bars
// and icons grow with the screen's density (one step per 240 pixels of the
// shorter side), as on the handhelds the system was made for.

#include "user/user_private.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::user {

namespace {

constexpr ScreenSize kDefaultScreen{240, 320};
constexpr int kSmallestSide = 16;
constexpr int kLargestSide = 8192;

ScreenSize ParseScreen(const char* text) {
  if (!text)
    return kDefaultScreen;
  int width = 0;
  int height = 0;
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &width, &height, &tail) != 2 || width < kSmallestSide || height < kSmallestSide ||
      width > kLargestSide || height > kLargestSide)
    return kDefaultScreen;
  return ScreenSize{width, height};
}

}  // namespace

ScreenSize Screen() {
  static const ScreenSize s_screen = ParseScreen(std::getenv("VOCEL_SCREEN"));
  return s_screen;
}

}  // namespace platform::user

// ---- GetSystemMetrics ----
int GetSystemMetrics(int index) {
  platform::user::ScreenSize screen = platform::user::Screen();
  int scale = std::max(1, std::min(screen.width, screen.height) / 240);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN: return screen.width;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return screen.height;
    case SM_CYFULLSCREEN: return screen.height - 26 * scale;
    case SM_CXBORDER:
    case SM_CYBORDER: return scale;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3 * scale;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2 * scale;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 13 * scale;
    case SM_CYCAPTION:
    case SM_CYMENU: return 26 * scale;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32 * scale;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16 * scale;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 64 * scale;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4 * scale;
    case SM_MOUSEPRESENT:
    case SM_DEBUG: return 0;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}
