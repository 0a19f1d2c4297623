#include "gdi/ScreenSurface.h"

#include "user/user_private.h"

#include <vocel/gdidebug.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace gdi {

namespace {

std::atomic<uint64_t> s_generation{0};

}  // namespace

Dib* ScreenDib() {
  static std::once_flag once;
  static Dib* screen = nullptr;
  std::call_once(once, [] {
    const platform::user::ScreenSize size = platform::user::Screen();
    screen = Dib::CreateSimple(size.width, size.height, 16);
    if (screen) {
      screen->MarkStock();
      RegisterObject(screen);
      for (int y = 0; y < size.height; ++y)
        screen->Ops().fillRow(*screen, 0, y, size.width, GetSysColor(COLOR_DESKTOP));
    }
  });
  return screen;
}

void NoteScreenDrawn() { s_generation.fetch_add(1, std::memory_order_release); }

uint64_t ScreenGeneration() { return s_generation.load(std::memory_order_acquire); }

bool CopyScreen(std::vector<uint16_t>* pixels, int* width, int* height) {
  const Dib* screen = ScreenDib();
  if (!screen)
    return false;
  *width = screen->Width();
  *height = screen->Height();
  pixels->resize(static_cast<size_t>(*width) * *height);
  for (int y = 0; y < *height; ++y)
    std::memcpy(pixels->data() + static_cast<size_t>(y) * *width, screen->Row(y), static_cast<size_t>(*width) * 2);
  return true;
}

}  // namespace gdi

namespace gdidebug {

HBITMAP ScreenBitmap() { return static_cast<HBITMAP>(static_cast<HGDIOBJ>(gdi::ScreenDib())); }

}  // namespace gdidebug
