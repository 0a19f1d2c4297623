// SDL2 video and events of the screen's window, through the layer's table
// of SDL functions (opened on first use).

#include "display/SdlVideo.h"

#include "hostlib/Sdl.h"

#include <cstring>

namespace platform::display {

namespace {

SDL_Window* AsWindow(void* window) { return static_cast<SDL_Window*>(window); }

// How a frame is put into SDL's window surface.
PixelLayout LayoutOf(const SDL_PixelFormat& format) {
  // A loss is the number of low bits an 8-bit channel drops and a shift is where the rest goes: on
  // a 5-6-5 surface red 255 loses 3 bits, leaving 31, and moves up by 11.
  PixelLayout layout;
  layout.bytesPerPixel = format.BytesPerPixel;
  layout.redShift = format.Rshift;
  layout.greenShift = format.Gshift;
  layout.blueShift = format.Bshift;
  layout.redLoss = format.Rloss;
  layout.greenLoss = format.Gloss;
  layout.blueLoss = format.Bloss;
  layout.alphaMask = format.Amask;
  return layout;
}

SDL_Rect AsSdlRect(const RECT& rect) {
  // RECT's right and bottom lie just past the last pixel, so the plain difference is the size: 10
  // to 14 is 4 wide.
  return SDL_Rect{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Each KMOD mask covers the left and the right key; lock keys such as Caps Lock are dropped.
uint16_t ModifiersOf(Uint16 sdl) {
  uint16_t modifiers = 0;
  if (sdl & KMOD_SHIFT)
    modifiers |= kHostShift;
  if (sdl & KMOD_CTRL)
    modifiers |= kHostControl;
  if (sdl & KMOD_ALT)
    modifiers |= kHostAlt;
  return modifiers;
}

// Only the return value says whether the event counts: on false, event may already carry a kind,
// as it does for window events that need no redraw.
bool Translate(const SDL_Event& sdl, HostEvent* event) {
  *event = HostEvent{};
  switch (sdl.type) {
    case SDL_QUIT:
      event->kind = HostEvent::Kind::Close;
      return true;
    case SDL_WINDOWEVENT:
      if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) {
        event->kind = HostEvent::Kind::Close;
        return true;
      }
      event->kind = HostEvent::Kind::Redraw;
      return sdl.window.event == SDL_WINDOWEVENT_EXPOSED || sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (sdl.button.button != SDL_BUTTON_LEFT)
        return false;
      event->kind = sdl.type == SDL_MOUSEBUTTONDOWN ? HostEvent::Kind::ButtonDown : HostEvent::Kind::ButtonUp;
      event->x = sdl.button.x;
      event->y = sdl.button.y;
      return true;
    case SDL_MOUSEMOTION:
      if (!(sdl.motion.state & SDL_BUTTON_LMASK))
        return false;  // a stylus does not hover
      event->kind = HostEvent::Kind::Motion;
      event->x = sdl.motion.x;
      event->y = sdl.motion.y;
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event->kind = sdl.type == SDL_KEYDOWN ? HostEvent::Kind::KeyDown : HostEvent::Kind::KeyUp;
      event->keyCode = sdl.key.keysym.sym;
      event->scanCode = sdl.key.keysym.scancode;
      event->modifiers = ModifiersOf(sdl.key.keysym.mod);
      event->repeat = sdl.key.repeat != 0;
      return true;
    case SDL_TEXTINPUT:
      event->kind = HostEvent::Kind::Text;
      // Copied into the string, since SDL's text is an array inside the event and ends with it.
      event->text = sdl.text.text;
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlVideo::~SdlVideo() { Close(); }

bool SdlVideo::Start(std::string* error) {
  const hostlib::SdlFunctions* sdl = hostlib::Sdl(error);
  if (!sdl)
    return false;
  // Set before video starts, so that after a failed start Close still cleans up this thread's SDL
  // data; m_started stays false and keeps it from quitting video.
  m_sdl = sdl;
  // Close holds the same lock while it quits video and checks for other users, so a start cannot
  // fall between those two steps.
  std::lock_guard<std::mutex> lock(hostlib::SdlSubsystemLock());
  // SIGINT and SIGTERM keep ending the program as they did without a screen.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdl->SDL_GetError();
    return false;
  }
  m_started = true;
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  // The driver is known only once video has started.
  m_headless = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  return true;
}

bool SdlVideo::OpenWindow(const std::string& title, int windowWidth, int windowHeight, std::string* error) {
  // The window surface is drawn in software; SDL would otherwise make it a
  // texture of a GL renderer (on a machine without a GPU, a software GL).
  m_sdl->SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  m_window = m_sdl->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                     windowHeight, SDL_WINDOW_RESIZABLE);
  // Asking for the surface here reports a failure now rather than at the first frame. If only the
  // surface fails, m_window stays set and Close destroys it.
  if (!m_window || !m_sdl->SDL_GetWindowSurface(AsWindow(m_window))) {
    *error = m_sdl->SDL_GetError();
    return false;
  }
  m_sdl->SDL_StartTextInput();
  return true;
}

bool SdlVideo::DesktopSize(int* width, int* height) const {
  SDL_DisplayMode mode;
  // Display 0 stands for the desktop; width and height are left untouched on failure.
  if (m_sdl->SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

void SdlVideo::WindowSize(int* width, int* height) const {
  *width = *height = 0;
  if (m_window)
    m_sdl->SDL_GetWindowSize(AsWindow(m_window), width, height);
}

int SdlVideo::RefreshMs() const {
  SDL_DisplayMode mode;
  if (!m_window || m_sdl->SDL_GetWindowDisplayMode(AsWindow(m_window), &mode) != 0 || mode.refresh_rate <= 0)
    return 16;
  // Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6. A rate above 1000 Hz
  // would give 0, so 1 is the least.
  return 1000 / mode.refresh_rate > 0 ? 1000 / mode.refresh_rate : 1;
}

bool SdlVideo::WaitEvent(int timeoutMs, HostEvent* event) {
  SDL_Event sdl;
  // Without a real display this only empties the queue and returns at once, whatever timeoutMs
  // says; the caller has to do its own waiting.
  if (m_headless) {
    while (m_sdl->SDL_PollEvent(&sdl)) {
      if (Translate(sdl, event))
        return true;
    }
    return false;
  }
  // Only the first pass may block. With a timeout of 100, a hover event after 30 ms makes the
  // method return false at about 30 ms if nothing else is queued, so false does not mean the time
  // has passed; this holds for -1 too.
  while (timeoutMs < 0 ? m_sdl->SDL_WaitEventTimeout(&sdl, -1) : m_sdl->SDL_WaitEventTimeout(&sdl, timeoutMs)) {
    if (Translate(sdl, event))
      return true;
    if (sdl.type == SDL_USEREVENT)
      return false;  // Wake
    timeoutMs = 0;  // an event of no interest: look only at what is already there
  }
  return false;
}

void SdlVideo::Wake() {
  // Headless, WaitEvent never blocks, so there is nothing to end.
  if (!m_sdl || m_headless)
    return;
  SDL_Event wake = {};
  wake.type = SDL_USEREVENT;
  m_sdl->SDL_PushEvent(&wake);
}

void SdlVideo::Show(const uint16_t* screen, int screenWidth, int screenHeight, const std::vector<RECT>& parts,
                    const ScaledPlacement& placement, bool whole) {
  // Fetched anew for each frame, because SDL replaces the surface when the window changes size and
  // the old pointer is then invalid.
  SDL_Surface* surface = m_window ? m_sdl->SDL_GetWindowSurface(AsWindow(m_window)) : nullptr;
  if (!surface)
    return;
  if (SDL_MUSTLOCK(surface) && m_sdl->SDL_LockSurface(surface) != 0)
    return;
  ScaledPlacement cut = placement;
  // The size is held to the surface as it is now: a placement 800 wide on a surface 640 wide goes
  // to the scaler as 640, which keeps its writes within the rows.
  cut.width = surface->w < placement.width ? surface->w : placement.width;
  cut.height = surface->h < placement.height ? surface->h : placement.height;
  const PixelLayout layout = LayoutOf(*surface->format);
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  std::vector<SDL_Rect> written;
  if (whole) {
    m_sdl->SDL_FillRect(surface, nullptr, 0);
    m_scaler.Put(screen, screenWidth, RECT{0, 0, screenWidth, screenHeight}, cut, layout, pixels, surface->pitch);
  } else {
    for (const RECT& part : parts) {
      const RECT done = m_scaler.Put(screen, screenWidth, part, cut, layout, pixels, surface->pitch);
      // An empty result means nothing of this part was written, so there is nothing to update.
      if (done.right > done.left)
        written.push_back(AsSdlRect(done));
    }
  }
  if (SDL_MUSTLOCK(surface))
    m_sdl->SDL_UnlockSurface(surface);
  // Pixels reach the window only here, after the unlock. If no part wrote anything, the window is
  // left as it is.
  if (whole)
    m_sdl->SDL_UpdateWindowSurface(AsWindow(m_window));
  else if (!written.empty())
    m_sdl->SDL_UpdateWindowSurfaceRects(AsWindow(m_window), written.data(), static_cast<int>(written.size()));
}

// May be called repeatedly, as the destructor does after an explicit call: m_sdl is null from the
// first time on. The window goes before the video subsystem it belongs to.
void SdlVideo::Close() {
  if (!m_sdl)
    return;
  if (m_window)
    m_sdl->SDL_DestroyWindow(AsWindow(m_window));  // frees its surface
  m_window = nullptr;
  if (m_started) {
    std::lock_guard<std::mutex> lock(hostlib::SdlSubsystemLock());
    m_sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Zero means no SDL subsystem is in use in the process any more; otherwise another user still
    // needs SDL and it stays up.
    if (m_sdl->SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
      m_sdl->SDL_Quit();  // frees what SDL keeps for the whole process
    m_started = false;
  }
  m_sdl->SDL_TLSCleanup();  // this thread's error text and other data SDL kept for it
  m_sdl = nullptr;
}

}  // namespace platform::display
