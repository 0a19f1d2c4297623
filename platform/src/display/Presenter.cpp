// The presenter's thread.

#include "display/Presenter.h"

#include "display/KeyMap.h"
#include "display/PowerWatch.h"
#include "display/SdlVideo.h"
#include "gdi/ScreenSurface.h"
#include "hostlib/Sdl.h"
#include "user/Input.h"
#include "user/user_private.h"

#include <vocel/devicepower.h>
#include <vocel/deviceprocess.h>
#include <vocel/input.h>
#include <vocel/shell.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>

namespace platform::display {

namespace {

// Share of the desktop a new window may take.
constexpr int kDesktopPercent = 85;
// How often the thread looks whether the device was switched off or on when
// the power state's file cannot be watched.
constexpr int kPowerLookMs = 250;
// How long a frame may wait for a window that is still painting.
constexpr int kFinishWaitMs = 50;

// A window finished drawing while the thread waits for host events: one
// wake-up event at a time is enough.
std::atomic<bool> s_wakePending{false};

// Whether the presenter waits for SDL's events, so that a wake-up event can
// be pushed: only between opening SDL's event queue on the presenter's
// thread and closing it there. The lock keeps a push from another thread
// out of SDL while it closes.
std::mutex s_wakeLock;
bool s_eventsOpen = false;

void SetEventsOpen(bool open) {
  std::lock_guard<std::mutex> guard(s_wakeLock);
  s_eventsOpen = open;
}

void WakeForScreen() {
  if (s_wakePending.exchange(true))
    return;
  std::lock_guard<std::mutex> guard(s_wakeLock);
  if (!s_eventsOpen)
    return;
  std::string failure;
  if (const platform::hostlib::SdlFunctions* sdl = platform::hostlib::Sdl(&failure)) {
    SDL_Event wake = {};
    wake.type = SDL_USEREVENT;
    sdl->SDL_PushEvent(&wake);
  }
}

// Ends the presenter's wait, whichever it is in.
void WakePresenter() {
  gdi::WakeScreenWaiters();
  s_wakePending = false;
  WakeForScreen();
}

int FloorDiv(int value, int divisor) { return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor); }

class Presenter {
 public:
  void Run();
  void Stop() {
    m_stopping = true;
    WakePresenter();
  }

 private:
  bool Open();
  void ShowUntilStopped();
  void Handle(const HostEvent& event);
  void HandleKey(const HostEvent& event);
  void HandleText(const std::string& utf8);
  // Sleeps until a host event, a finished frame, a power change or the
  // next power look; handles the events.
  void WaitForWork();
  // Milliseconds until the next look at the power state: -1 while it is
  // watched.
  int UntilPowerLookMs() const;
  // Whether the device's power state changed since the last look.
  bool PowerChanged();
  void Show();

  SdlVideo m_video;
  std::atomic<bool> m_stopping{false};
  Placement m_placement = {1, 0, 0};
  uint64_t m_shownGeneration = 0;
  // The screen as the window shows it (kept while the device is off).
  std::vector<uint16_t> m_frame;
  std::vector<uint16_t> m_dark;
  std::vector<RECT> m_changes;
  bool m_wholeWanted = true;  // the window needs every pixel again
  bool m_off = false;
  std::chrono::steady_clock::time_point m_nextPowerLook;
  PowerWatch m_powerWatch;
  bool m_powerWatched = false;
  // Device keys held down, by the host key that pressed them, so that a
  // release lets go of the same key whatever the modifiers did meanwhile.
  std::unordered_map<int, UINT> m_heldKeys;
};

// A held key whose press went to the device's buttons, not to this program.
constexpr UINT kPressedElsewhere = ~0u;

// An application button that no window of this program took is the
// device's: another program may hold it, else the shell starts the command
// mapped to it.
bool IsDeviceButton(UINT key) {
  if (key < 0xC1 || key > 0xCF)
    return false;
  user::HotKeyMatch match;
  return !(user::FindHotKey(key, MOD_WIN, false, &match) && IsWindow(match.window));
}

void* PressDeviceButtonThread(void* key) {
  DWORD process = 0;
  device::PressButton(static_cast<UINT>(reinterpret_cast<uintptr_t>(key)), 0, &process);
  return nullptr;
}

// On a thread of its own: the press may start the shell and wait for it.
void PressDeviceButton(UINT key) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  pthread_create(&thread, &attributes, PressDeviceButtonThread, reinterpret_cast<void*>(static_cast<uintptr_t>(key)));
  pthread_attr_destroy(&attributes);
}

// Closing the desktop window asks the program's main windows to close.
void CloseMainWindows() {
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> guard(user::State().lock);
    for (HWND each : user::State().topLevel) {
      const user::Window* window = user::FindLocked(each);
      if (window && !window->owner && (window->style & WS_VISIBLE))
        windows.push_back(each);
    }
  }
  for (HWND window : windows)
    PostMessageW(window, WM_CLOSE, 0, 0);
}

int ScaleFromEnvironment() {
  const char* text = std::getenv("VOCEL_SCREEN_SCALE");
  if (!text)
    return 0;
  const int scale = std::atoi(text);
  return scale >= 1 && scale <= 16 ? scale : 0;
}

bool Presenter::Open() {
  const user::ScreenSize screen = user::Screen();
  std::string error;
  if (m_video.Start(&error)) {
    int scale = ScaleFromEnvironment();
    int desktopWidth = 0;
    int desktopHeight = 0;
    if (!scale)
      scale = m_video.DesktopSize(&desktopWidth, &desktopHeight)
                  ? InitialScale(desktopWidth, desktopHeight, screen.width, screen.height)
                  : 1;
    const std::string title = std::string(program_invocation_short_name) + " - " + std::to_string(screen.width) +
                              "x" + std::to_string(screen.height);
    if (m_video.OpenWindow(title, screen.width * scale, screen.height * scale, &error))
      return true;
  }
  std::fprintf(stderr, "%s: no display, the screen stays in memory (%s)\n", program_invocation_short_name,
               error.c_str());
  return false;
}

void Presenter::Run() {
  if (Open())
    ShowUntilStopped();
  m_video.Close();
}

// Shows what changed, at most once per refresh of the display, and nothing
// while nothing changed.
void Presenter::ShowUntilStopped() {
  const std::chrono::milliseconds refresh(m_video.RefreshMs());
  if (!m_video.Headless()) {
    SetEventsOpen(true);
    gdi::SetScreenDrawnListener(WakeForScreen);
  }
  auto nextFrame = std::chrono::steady_clock::now();
  m_nextPowerLook = nextFrame;
  m_powerWatched = m_powerWatch.Start(WakePresenter);
  m_off = device::CurrentPowerState() == device::PowerState::Suspended;
  while (!m_stopping) {
    WaitForWork();
    if (PowerChanged())
      m_wholeWanted = true;
    if (!m_wholeWanted && gdi::ScreenGeneration() == m_shownGeneration)
      continue;
    std::this_thread::sleep_until(nextFrame);  // drawing meanwhile joins this frame
    Show();
    nextFrame = std::chrono::steady_clock::now() + refresh;
  }
  m_powerWatch.Stop();
  gdi::SetScreenDrawnListener(nullptr);
  SetEventsOpen(false);
}

int Presenter::UntilPowerLookMs() const {
  if (m_powerWatched)
    return -1;
  const auto now = std::chrono::steady_clock::now();
  return static_cast<int>(
      std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(m_nextPowerLook - now).count()));
}

void Presenter::WaitForWork() {
  const int untilPowerLookMs = UntilPowerLookMs();
  HostEvent event;
  if (m_video.Headless()) {
    // A stop or a power change after this look wakes the wait below.
    const uint64_t wakes = gdi::ScreenWakes();
    if (!m_stopping && !m_powerWatch.HasChange())
      gdi::WaitScreenDrawn(m_shownGeneration, wakes, untilPowerLookMs);
    while (m_video.WaitEvent(0, &event))
      Handle(event);
    return;
  }
  s_wakePending = false;
  if (gdi::ScreenGeneration() != m_shownGeneration)
    return;
  for (int wait = untilPowerLookMs; m_video.WaitEvent(wait, &event); wait = 0) {
    if (event.kind == HostEvent::Kind::Redraw)
      m_wholeWanted = true;
    Handle(event);
  }
}

bool Presenter::PowerChanged() {
  if (m_powerWatched) {
    if (!m_powerWatch.TakeChange())
      return false;
  } else {
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextPowerLook)
      return false;
    m_nextPowerLook = now + std::chrono::milliseconds(kPowerLookMs);
  }
  const bool off = device::CurrentPowerState() == device::PowerState::Suspended;
  const bool changed = off != m_off;
  m_off = off;
  return changed;
}

// While the device is off its screen is dark.
void Presenter::Show() {
  m_shownGeneration = gdi::ScreenGeneration();
  int width = 0;
  int height = 0;
  if (!gdi::TakeScreenChanges(&m_frame, &width, &height, &m_changes, kFinishWaitMs))
    return;
  int windowWidth = 0;
  int windowHeight = 0;
  m_video.WindowSize(&windowWidth, &windowHeight);
  const Placement placement = PlaceScreen(windowWidth, windowHeight, width, height);
  if (placement.scale != m_placement.scale || placement.x != m_placement.x || placement.y != m_placement.y)
    m_wholeWanted = true;
  m_placement = placement;
  if (!m_wholeWanted && (m_off || m_changes.empty()))
    return;
  const ScaledPlacement scaled = {placement.scale, placement.x, placement.y, windowWidth, windowHeight};
  if (m_off) {
    m_dark.assign(m_frame.size(), 0);
    m_video.Show(m_dark.data(), width, height, m_changes, scaled, true);
  } else {
    m_video.Show(m_frame.data(), width, height, m_changes, scaled, m_wholeWanted);
  }
  m_wholeWanted = false;
}

void Presenter::Handle(const HostEvent& event) {
  // A key or a tap switches a device that is off on, and does nothing else.
  if (m_off && (event.kind == HostEvent::Kind::ButtonDown || event.kind == HostEvent::Kind::KeyDown)) {
    device::SwitchPower(device::PowerState::On);
    return;
  }
  const POINT point = ScreenPointOf(m_placement, event.x, event.y);
  switch (event.kind) {
    case HostEvent::Kind::ButtonDown:
      device::InjectStylus(device::Stylus::Down, point.x, point.y);
      break;
    case HostEvent::Kind::Motion:
      device::InjectStylus(device::Stylus::Move, point.x, point.y);
      break;
    case HostEvent::Kind::ButtonUp:
      device::InjectStylus(device::Stylus::Up, point.x, point.y);
      break;
    case HostEvent::Kind::KeyDown:
    case HostEvent::Kind::KeyUp:
      HandleKey(event);
      break;
    case HostEvent::Kind::Text:
      HandleText(event.text);
      break;
    case HostEvent::Kind::Close:
      CloseMainWindows();
      break;
    default:
      break;
  }
}

void Presenter::HandleKey(const HostEvent& event) {
  if (event.kind == HostEvent::Kind::KeyUp) {
    auto held = m_heldKeys.find(event.scanCode);
    if (held != m_heldKeys.end()) {
      if (held->second != kPressedElsewhere)
        device::InjectKey(held->second, false);
      m_heldKeys.erase(held);
    }
    return;
  }
  UINT key = 0;
  auto held = m_heldKeys.find(event.scanCode);
  if (held != m_heldKeys.end())
    key = held->second;  // auto-repeat of the key it pressed
  else
    key = DeviceKeyOf(event.keyCode, event.modifiers);
  if (!key || key == kPressedElsewhere)
    return;
  if (held == m_heldKeys.end() && IsDeviceButton(key)) {
    m_heldKeys[event.scanCode] = kPressedElsewhere;
    PressDeviceButton(key);
    return;
  }
  m_heldKeys[event.scanCode] = key;
  device::InjectKey(key, true);
}

void Presenter::HandleText(const std::string& utf8) {
  WCHAR text[64];
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), text, 64);
  std::u16string typed;
  for (int i = 0; i < count; ++i) {
    UINT key = 0;
    switch (HowTyped(text[i], &key)) {
      case TypedAs::Key:
        device::InjectKey(key, true);
        device::InjectKey(key, false);
        break;
      case TypedAs::Text:
        typed.push_back(text[i]);
        break;
      case TypedAs::AlreadyTyped:
        break;
    }
  }
  if (!typed.empty())
    device::InjectText(typed);
}

struct PresenterThread {
  std::mutex lock;
  bool started = false;
  Presenter* presenter = nullptr;
  pthread_t thread = {};
};

void* RunPresenter(void* presenter) {
  static_cast<Presenter*>(presenter)->Run();
  return nullptr;
}

PresenterThread& Thread() {
  static PresenterThread* thread = new PresenterThread;  // never destroyed
  return *thread;
}

// The thread must not run into the process's exit: it stops and closes
// SDL before static objects go.
void StopAtExit() {
  PresenterThread& presenter = Thread();
  std::lock_guard<std::mutex> guard(presenter.lock);
  if (!presenter.presenter)
    return;
  presenter.presenter->Stop();
  pthread_join(presenter.thread, nullptr);
  delete presenter.presenter;
  presenter.presenter = nullptr;
}

bool DisplayWanted() {
  if (device::RunsWithoutScreen())
    return false;
  const char* choice = std::getenv("VOCEL_DISPLAY");
  return !choice || std::strcmp(choice, "none") != 0;
}

}  // namespace

Placement PlaceScreen(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  int scale = 1;
  if (screenWidth > 0 && screenHeight > 0) {
    const int fitting = std::min(windowWidth / screenWidth, windowHeight / screenHeight);
    scale = fitting > 1 ? fitting : 1;
  }
  return Placement{scale, (windowWidth - screenWidth * scale) / 2, (windowHeight - screenHeight * scale) / 2};
}

int InitialScale(int desktopWidth, int desktopHeight, int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0)
    return 1;
  const int fitting = std::min(desktopWidth * kDesktopPercent / 100 / screenWidth,
                               desktopHeight * kDesktopPercent / 100 / screenHeight);
  return fitting > 1 ? fitting : 1;
}

POINT ScreenPointOf(const Placement& placement, int x, int y) {
  return POINT{FloorDiv(x - placement.x, placement.scale), FloorDiv(y - placement.y, placement.scale)};
}

void StartPresenting() {
  PresenterThread& presenter = Thread();
  std::lock_guard<std::mutex> guard(presenter.lock);
  if (presenter.started || !DisplayWanted())
    return;
  presenter.started = true;
  presenter.presenter = new (std::nothrow) Presenter;
  if (!presenter.presenter)
    return;
  if (pthread_create(&presenter.thread, nullptr, RunPresenter, presenter.presenter) != 0) {
    delete presenter.presenter;
    presenter.presenter = nullptr;
    return;
  }
  std::atexit(StopAtExit);
}

}  // namespace platform::display
