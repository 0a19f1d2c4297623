// SDL2 video and events of the screen's window, through the layer's table
// of SDL functions (opened on first use).

#include "display/SdlVideo.h"

#include "hostlib/Sdl.h"

#include <cstring>

namespace platform::display {

namespace {

SDL_Window* AsWindow(void* window) { return static_cast<SDL_Window*>(window); }
SDL_Renderer* AsRenderer(void* renderer) { return static_cast<SDL_Renderer*>(renderer); }
SDL_Texture* AsTexture(void* texture) { return static_cast<SDL_Texture*>(texture); }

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
  m_sdl = sdl;
  std::lock_guard<std::mutex> lock(hostlib::SdlSubsystemLock());
  // SIGINT and SIGTERM keep ending the program as they did without a screen.
  sdl->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = sdl->SDL_GetError();
    return false;
  }
  m_started = true;
  const char* driver = sdl->SDL_GetCurrentVideoDriver();
  m_headless = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  return true;
}

bool SdlVideo::OpenWindow(const std::string& title, int windowWidth, int windowHeight, int frameWidth,
                          int frameHeight, std::string* error) {
  m_window = m_sdl->SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                     windowHeight, SDL_WINDOW_RESIZABLE);
  if (m_window)
    m_renderer = m_sdl->SDL_CreateRenderer(AsWindow(m_window), -1, 0);
  if (m_renderer)
    m_texture = m_sdl->SDL_CreateTexture(AsRenderer(m_renderer), SDL_PIXELFORMAT_RGB565,
                                         SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
  if (!m_texture) {
    *error = m_sdl->SDL_GetError();
    return false;
  }
  m_sdl->SDL_SetTextureScaleMode(AsTexture(m_texture), SDL_ScaleModeNearest);  // crisp pixels
  m_sdl->SDL_StartTextInput();
  return true;
}

bool SdlVideo::DesktopSize(int* width, int* height) const {
  SDL_DisplayMode mode;
  if (m_sdl->SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

void SdlVideo::WindowSize(int* width, int* height) const {
  *width = *height = 0;
  if (m_renderer)
    m_sdl->SDL_GetRendererOutputSize(AsRenderer(m_renderer), width, height);
}

bool SdlVideo::WaitEvent(int timeoutMs, HostEvent* event) {
  SDL_Event sdl;
  if (m_headless) {
    while (m_sdl->SDL_PollEvent(&sdl)) {
      if (Translate(sdl, event))
        return true;
    }
    m_sdl->SDL_Delay(static_cast<Uint32>(timeoutMs));
    return false;
  }
  while (m_sdl->SDL_WaitEventTimeout(&sdl, timeoutMs)) {
    if (Translate(sdl, event))
      return true;
    timeoutMs = 0;  // an event of no interest: look only at what is already there
  }
  return false;
}

void SdlVideo::Present(const uint16_t* pixels, int stride, int x, int y, int width, int height) {
  if (!m_texture)
    return;
  m_sdl->SDL_UpdateTexture(AsTexture(m_texture), nullptr, pixels, stride);
  m_sdl->SDL_SetRenderDrawColor(AsRenderer(m_renderer), 0, 0, 0, 255);
  m_sdl->SDL_RenderClear(AsRenderer(m_renderer));
  const SDL_Rect destination = {x, y, width, height};
  m_sdl->SDL_RenderCopy(AsRenderer(m_renderer), AsTexture(m_texture), nullptr, &destination);
  m_sdl->SDL_RenderPresent(AsRenderer(m_renderer));
}

void SdlVideo::Close() {
  if (!m_sdl)
    return;
  if (m_texture)
    m_sdl->SDL_DestroyTexture(AsTexture(m_texture));
  if (m_renderer)
    m_sdl->SDL_DestroyRenderer(AsRenderer(m_renderer));
  if (m_window)
    m_sdl->SDL_DestroyWindow(AsWindow(m_window));
  m_texture = m_renderer = m_window = nullptr;
  if (m_started) {
    std::lock_guard<std::mutex> lock(hostlib::SdlSubsystemLock());
    m_sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_sdl->SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
      m_sdl->SDL_Quit();  // frees what SDL keeps for the whole process
    m_started = false;
  }
  m_sdl->SDL_TLSCleanup();  // this thread's error text and other data SDL kept for it
  m_sdl = nullptr;
}

}  // namespace platform::display
