// tapper: shows one full-screen window, white, with a blue target at
// (20, 20)-(120, 80) that turns green once tapped, and registers the first
// application button as a hot key. Prints "ready" once the window is
// painted, then a line for each input: "down X Y" / "up X Y" (client
// coordinates; "held" follows when the stylus stayed down 250 ms or more),
// "key VK down|up", "char CODE", "hotkey ID MODIFIERS KEY",
// "painted" after each repaint. WM_CLOSE ends it after "bye".

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const RECT kTarget = {20, 20, 120, 80};
bool s_tapped = false;
bool s_announced = false;
LONG s_downTime = 0;
constexpr LONG kHeldMs = 250;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string Point(LPARAM lParam) {
  return std::to_string(static_cast<short>(LOWORD(lParam))) + " " + std::to_string(static_cast<short>(HIWORD(lParam)));
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HBRUSH target = CreateSolidBrush(s_tapped ? RGB(0, 255, 0) : RGB(0, 0, 255));
  FillRect(dc, &kTarget, target);
  DeleteObject(target);
  EndPaint(window, &paint);
  Say(s_announced ? "painted" : "ready");
  s_announced = true;
}

LRESULT CALLBACK TapperProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN: {
      Say("down " + Point(lParam));
      s_downTime = GetMessageTime();
      POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (PtInRect(&kTarget, point)) {
        s_tapped = true;
        InvalidateRect(window, &kTarget, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      Say("up " + Point(lParam));
      if (GetMessageTime() - s_downTime >= kHeldMs)
        Say("held");
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      Say("key " + std::to_string(wParam) + (message == WM_KEYDOWN ? " down" : " up"));
      return 0;
    case WM_CHAR:
      Say("char " + std::to_string(wParam));
      return 0;
    case WM_HOTKEY:
      Say("hotkey " + std::to_string(wParam) + " " + std::to_string(LOWORD(lParam)) + " " +
          std::to_string(HIWORD(lParam)));
      return 0;
    case WM_CLOSE:
      Say("bye");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace

int main() {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = TapperProc;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = u"Tapper";
  if (!RegisterClassW(&windowClass))
    return 1;
  HWND window = CreateWindowExW(0, u"Tapper", u"Tapper", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  if (!window || !RegisterHotKey(window, 7, MOD_WIN, 0xC1))
    return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
