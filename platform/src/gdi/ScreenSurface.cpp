#include "gdi/ScreenSurface.h"

#include "user/user_private.h"

#include <vocel/gdidebug.h>

#include <mutex>

namespace gdi {

Dib* ScreenDib() {
  static std::once_flag once;
  static Dib* screen = nullptr;
  std::call_once(once, [] {
    const platform::user::ScreenSize size = platform::user::Screen();
    screen = Dib::CreateSimple(size.width, size.height, 16);
    if (screen) {
      screen->MarkStock();
      RegisterObject(screen);
    }
  });
  return screen;
}

}  // namespace gdi

namespace gdidebug {

HBITMAP ScreenBitmap() { return static_cast<HBITMAP>(static_cast<HGDIOBJ>(gdi::ScreenDib())); }

}  // namespace gdidebug
