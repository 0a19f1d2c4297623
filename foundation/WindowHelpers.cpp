/*
 * Keeps windows responsive during long work and builds GDI objects for its callers. PumpMessages
 * drains the thread's queue, with one nesting counter shared by its recursive calls. The font and
 * bitmap functions keep no state and hand over what they create.
 */
#include "foundation/WindowHelpers.h"

namespace {

constexpr int kMaxPumpNesting = 3;
int s_pumpDepth = 0;

}  // namespace

int PumpMessages() {
  if (s_pumpDepth >= kMaxPumpNesting)
    return 0;
  ++s_pumpDepth;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the program's loop must still see it
      // Going on would fetch the reposted WM_QUIT again and never end.
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  --s_pumpDepth;
  return 0;
}

HFONT CreateSystemFont(BOOL bold, int height, BOOL clearType) {
  LOGFONTW logFont = {};
  if (!GetObjectW(GetStockObject(SYSTEM_FONT), sizeof logFont, &logFont)) {
    logFont = LOGFONTW{};
    const WCHAR face[] = u"Nina";
    // sizeof counts the terminating null too, so five units are copied.
    for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i)
      logFont.lfFaceName[i] = face[i];
  }
  // With a 2-pixel border, -12 becomes -24; the sign survives.
  logFont.lfHeight = height * GetSystemMetrics(SM_CXBORDER);
  if (bold)
    logFont.lfWeight = FW_BOLD;
  if (clearType)
    logFont.lfQuality = CLEARTYPE_COMPAT_QUALITY;
  return CreateFontIndirectW(&logFont);
}

HBITMAP CreateStretchedBitmap(HBITMAP source, int width, int height) {
  BITMAP info = {};
  if (!source || !GetObjectW(source, sizeof info, &info) || width <= 0 || height <= 0)
    return nullptr;
  HDC screen = GetDC(nullptr);
  // Made from the screen, since a new memory DC holds a monochrome bitmap and would yield another.
  HBITMAP stretched = CreateCompatibleBitmap(screen, width, height);
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  BOOL drawn = FALSE;
  if (stretched && from && to) {
    HGDIOBJ previousFrom = SelectObject(from, source);
    HGDIOBJ previousTo = SelectObject(to, stretched);
    drawn = StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so both come out first.
    SelectObject(from, previousFrom);
    SelectObject(to, previousTo);
  }
  if (from)
    DeleteDC(from);
  if (to)
    DeleteDC(to);
  if (!drawn && stretched) {
    DeleteObject(stretched);
    stretched = nullptr;
  }
  return stretched;
}
