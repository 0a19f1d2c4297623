// The SDL2 calls of the screen's window, behind one narrow class: a window
// that shows 5-6-5 frames scaled by whole pixels, and its input events in
// a form of their own. All calls come from the presenter's thread; SDL is
// opened on first use (hostlib/Sdl.h), so a missing SDL means no window.
#pragma once

#include <cstdint>
#include <string>

namespace platform::hostlib {
struct SdlFunctions;
}

namespace platform::display {

struct HostEvent {
  enum class Kind {
    None,
    Close,         // the user closed the window
    Redraw,        // the window was uncovered or resized
    ButtonDown,    // left button (or a finger), window coordinates
    ButtonUp,
    Motion,        // with the left button held
    KeyDown,
    KeyUp,
    Text,          // text typed, UTF-8
  };
  Kind kind = Kind::None;
  int x = 0;
  int y = 0;
  int keyCode = 0;    // the host's key code (layout-mapped)
  int scanCode = 0;   // the physical key, to pair a release with its press
  uint16_t modifiers = 0;
  bool repeat = false;
  std::string text;
};

// Modifier bits of HostEvent::modifiers.
constexpr uint16_t kHostShift = 1;
constexpr uint16_t kHostControl = 2;
constexpr uint16_t kHostAlt = 4;

class SdlVideo {
 public:
  SdlVideo() = default;
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Opens SDL (on first use in the process) and starts its video; false
  // with the reason.
  [[nodiscard]] bool Start(std::string* error);
  // The desktop's size, or false when SDL cannot tell.
  [[nodiscard]] bool DesktopSize(int* width, int* height) const;
  // Opens a window of the given size showing frames of frameWidth x
  // frameHeight; false with the reason.
  [[nodiscard]] bool OpenWindow(const std::string& title, int windowWidth, int windowHeight, int frameWidth,
                                int frameHeight, std::string* error);
  // The window's drawable size now.
  void WindowSize(int* width, int* height) const;
  // Waits up to timeoutMs for one event; false when none came.
  bool WaitEvent(int timeoutMs, HostEvent* event);
  // Shows a frame (top row first, stride in bytes) in the destination
  // rectangle of the window, black around it.
  void Present(const uint16_t* pixels, int stride, int x, int y, int width, int height);
  // Closes the window and lets go of SDL video; on the thread that used it.
  void Close();

 private:

  const hostlib::SdlFunctions* m_sdl = nullptr;
  void* m_window = nullptr;    // SDL_Window
  void* m_renderer = nullptr;  // SDL_Renderer
  void* m_texture = nullptr;   // SDL_Texture
  bool m_started = false;
  // SDL's dummy and offscreen drivers have no events to wait for: SDL
  // would poll for them every millisecond.
  bool m_headless = false;
};

}  // namespace platform::display
