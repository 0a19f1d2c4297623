// The SDL2 calls of the screen's window, behind one narrow class: a window
// that shows parts of 5-6-5 frames scaled by whole pixels, and its input
// events in a form of their own. All calls come from the presenter's thread
// (but Wake); SDL is opened on first use (hostlib/Sdl.h), so a missing SDL
// means no window.
//
// The window shows the frames through SDL's window surface, written in
// software: no renderer, no GL context, so no GL library is loaded.
#pragma once

#include "display/FrameScaler.h"

#include <cstdint>
#include <string>
#include <vector>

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
  // Opens a window of the given size; false with the reason.
  [[nodiscard]] bool OpenWindow(const std::string& title, int windowWidth, int windowHeight, std::string* error);
  // The window's size now.
  void WindowSize(int* width, int* height) const;
  // The display's refresh period in ms (16 when it does not say).
  int RefreshMs() const;
  // SDL's dummy and offscreen drivers have no events to wait for: SDL
  // would poll for them every millisecond, so the presenter does not ask.
  bool Headless() const { return m_headless; }
  // Waits up to timeoutMs (-1: no limit) for one event; false when none
  // came or Wake was called.
  bool WaitEvent(int timeoutMs, HostEvent* event);
  // Ends a WaitEvent early; from any thread.
  void Wake();
  // Shows parts of a frame (screen coordinates, screenWidth pixels a row)
  // placed in the window; with whole, the window is cleared to black first
  // and every part of the screen is shown.
  void Show(const uint16_t* screen, int screenWidth, int screenHeight, const std::vector<RECT>& parts,
            const ScaledPlacement& placement, bool whole);
  // Closes the window and lets go of SDL video; on the thread that used it.
  void Close();

 private:
  const hostlib::SdlFunctions* m_sdl = nullptr;
  void* m_window = nullptr;  // SDL_Window
  bool m_started = false;
  bool m_headless = false;
  FrameScaler m_scaler;
};

}  // namespace platform::display
