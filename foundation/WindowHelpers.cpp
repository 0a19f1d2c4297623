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
    for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i)
      logFont.lfFaceName[i] = face[i];
  }
  logFont.lfHeight = height * GetSystemMetrics(SM_CXBORDER);
  if (bold)
    logFont.lfWeight = FW_BOLD;
  if (clearType)
    logFont.lfQuality = CLEARTYPE_COMPAT_QUALITY;
  return CreateFontIndirectW(&logFont);
}
