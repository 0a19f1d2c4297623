// System colours and their stock brushes: a light scheme of white windows,
// grey buttons and blue captions and selections, as on the handhelds.
#include "gdi/DeviceContext.h"

namespace gdi {

namespace {

const COLORREF kSysColors[] = {
    RGB(200, 200, 200),  // COLOR_SCROLLBAR
    RGB(255, 255, 255),  // COLOR_BACKGROUND: the screen where no window shows
    RGB(0, 80, 160),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(255, 255, 255),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 80, 160),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(224, 224, 224),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(255, 255, 255),  // COLOR_STATIC
    RGB(0, 0, 0),        // COLOR_STATICTEXT
    RGB(0, 128, 255),    // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
};
constexpr int kSysColorCount = sizeof(kSysColors) / sizeof(kSysColors[0]);

struct SysColorBrushes {
  Brush brushes[kSysColorCount];
  SysColorBrushes() {
    for (int i = 0; i < kSysColorCount; ++i) {
      brushes[i].MarkStock();
      brushes[i].color = kSysColors[i];
      RegisterObject(&brushes[i]);
    }
  }
};

bool IsKnown(int index) { return index >= 0 && index < kSysColorCount; }

}  // namespace

}  // namespace gdi

using namespace gdi;

// ---- GetSysColor ----
DWORD GetSysColor(int index) {
  return IsKnown(index) ? kSysColors[index] : 0;
}

// ---- GetSysColorBrush ----
HBRUSH GetSysColorBrush(int index) {
  static SysColorBrushes* stock = new SysColorBrushes;  // never destroyed
  return IsKnown(index) ? static_cast<HBRUSH>(static_cast<HGDIOBJ>(&stock->brushes[index])) : nullptr;
}
