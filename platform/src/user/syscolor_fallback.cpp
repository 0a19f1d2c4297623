// System colours for the controls until the painting code provides them;
// its definitions replace these weak ones.
// FIXME: remove once the painting code's GetSysColor is merged.

#include <windows.h>

#include <mutex>

namespace {

const COLORREF kColors[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(0, 0, 0),        // COLOR_BACKGROUND
    RGB(0, 72, 152),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(200, 200, 200),  // COLOR_ACTIVEBORDER
    RGB(200, 200, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 72, 152),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(216, 216, 216),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(224, 224, 224),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(224, 224, 224),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(255, 255, 255),  // COLOR_STATIC
    RGB(0, 0, 0),        // COLOR_STATICTEXT
    RGB(0, 72, 152),     // COLOR_GRADIENTACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_GRADIENTINACTIVECAPTION
};
constexpr int kCount = sizeof kColors / sizeof kColors[0];

}  // namespace

__attribute__((weak)) DWORD GetSysColor(int index) {
  return index >= 0 && index < kCount ? kColors[index] : 0;
}

__attribute__((weak)) HBRUSH GetSysColorBrush(int index) {
  static HBRUSH s_brushes[kCount] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < kCount; ++i)
      s_brushes[i] = CreateSolidBrush(kColors[i]);
  });
  return index >= 0 && index < kCount ? s_brushes[index] : nullptr;
}
