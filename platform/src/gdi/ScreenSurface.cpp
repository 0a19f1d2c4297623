/*
 * Owns the single screen bitmap and the record of what was drawn into it. Drawing code counts its
 * window DCs in and out and notes written rectangles under the state's lock; readers wait on the
 * condition variable until the count is zero, then copy pixels under the same lock. Each closed DC
 * also raises the generation, which wakes display threads in WaitScreenDrawn and calls the
 * listener.
 */
#include "gdi/ScreenSurface.h"

#include "user/user_private.h"

#include <vocel/gdidebug.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>

namespace gdi {

namespace {

// How long a reader of the whole screen waits for a window to finish its
// painting before it copies what is there.
constexpr int kCopyWaitMs = 200;

// The generation and the listener are atomic so that they can be read without the lock; the open
// count, the changes and the wake count need it.
struct ScreenState {
  std::mutex lock;  // the screen's pixels, the changes and the count of open window DCs
  std::condition_variable finished;  // a window DC was closed
  int openDCs = 0;
  std::vector<RECT> changes;  // screen coordinates, exclusive right and bottom
  std::atomic<uint64_t> generation{0};
  uint64_t wakes = 0;  // WakeScreenWaiters calls
  std::atomic<void (*)()> listener{nullptr};
};

ScreenState& State() {
  static ScreenState* state = new ScreenState;  // never destroyed: drawing may go on while the process exits
  return *state;
}

// Rectangles that merely share an edge count as touching, so {0, 0, 10, 10} and {10, 0, 20, 10}
// merge into one.
bool Touches(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

RECT Bounds(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// Adds a written rectangle to the changes: one that touches a change grows
// it; past the limit everything becomes one rectangle.
void AddChangeLocked(std::vector<RECT>* changes, RECT written) {
  for (size_t i = 0; i < changes->size();) {
    if (Touches((*changes)[i], written)) {
      written = Bounds((*changes)[i], written);
      changes->erase(changes->begin() + static_cast<std::ptrdiff_t>(i));
      i = 0;  // the grown rectangle may touch one looked at before
    } else {
      ++i;
    }
  }
  // Collapsing before the push keeps the list within the limit: with 16 separate changes, a 17th
  // leaves one rectangle around them all.
  if (static_cast<int>(changes->size()) >= kMaxScreenChanges) {
    for (const RECT& each : *changes)
      written = Bounds(each, written);
    changes->clear();
  }
  changes->push_back(written);
}

// The frame has no row padding: pixel (x, y) is at y * width + x. The part must already lie inside
// the screen, as nothing is clipped here.
void CopyRowsLocked(const Dib& screen, const RECT& part, uint16_t* frame) {
  const int width = screen.Width();
  const size_t bytes = static_cast<size_t>(part.right - part.left) * 2;
  for (int y = part.top; y < part.bottom; ++y)
    std::memcpy(frame + static_cast<size_t>(y) * width + part.left,
                screen.Row(y) + static_cast<size_t>(part.left) * 2, bytes);
}

// Waits (lock held) until no window DC is open or waitMs passed (-1: no limit).
void WaitFinishedLocked(std::unique_lock<std::mutex>& lock, int waitMs) {
  auto finished = [] { return State().openDCs == 0; };
  if (waitMs < 0)
    State().finished.wait(lock, finished);
  else
    State().finished.wait_for(lock, std::chrono::milliseconds(waitMs), finished);
}

}  // namespace

Dib* ScreenDib() {
  static std::once_flag once;
  static Dib* screen = nullptr;
  // Runs once even when threads race for the first call. If the bitmap cannot be made, the pointer
  // stays null and later calls do not try again.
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

// The lock is held for the object's whole life and is not recursive, so the holder must not call
// functions here that take it, such as NoteScreenDrawn or CopyScreen.
ScreenDrawing::ScreenDrawing() : m_guard(State().lock) {}

ScreenDrawing::~ScreenDrawing() = default;

void ScreenDrawing::Note(const RECT& written) {
  if (written.right > written.left && written.bottom > written.top)
    AddChangeLocked(&State().changes, written);
}

void NoteScreenDCOpened() {
  std::lock_guard<std::mutex> guard(State().lock);
  ++State().openDCs;
}

void NoteScreenDrawn() {
  ScreenState& state = State();
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.openDCs > 0)
      --state.openDCs;
    // Every close counts, not just the last. Changing the number under the lock means a waiter
    // cannot miss it between testing its condition and going to sleep.
    state.generation.fetch_add(1, std::memory_order_release);
  }
  state.finished.notify_all();
  // Called after the lock is released, so a listener may itself call functions that take it.
  if (void (*listener)() = state.listener.load(std::memory_order_acquire))
    listener();
}

uint64_t ScreenGeneration() { return State().generation.load(std::memory_order_acquire); }

uint64_t ScreenWakes() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().wakes;
}

// Returns at once if the generation or the wake count has already moved on. A result equal to seen
// means that a wake or the timeout ended the wait.
uint64_t WaitScreenDrawn(uint64_t seen, uint64_t wakesSeen, int timeoutMs) {
  ScreenState& state = State();
  std::unique_lock<std::mutex> lock(state.lock);
  auto moved = [&] { return state.generation.load(std::memory_order_acquire) != seen || state.wakes != wakesSeen; };
  if (timeoutMs < 0)
    state.finished.wait(lock, moved);
  else
    state.finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), moved);
  return state.generation.load(std::memory_order_acquire);
}

void WakeScreenWaiters() {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    ++State().wakes;
  }
  State().finished.notify_all();
}

void SetScreenDrawnListener(void (*listener)()) { State().listener.store(listener, std::memory_order_release); }

// The caller keeps the frame between calls, because only the changed parts are copied into it. The
// list of changes is emptied here, so two independent readers would each miss what the other took.
bool TakeScreenChanges(std::vector<uint16_t>* frame, int* width, int* height, std::vector<RECT>* changes,
                       int waitMs) {
  const Dib* screen = ScreenDib();
  if (!screen)
    return false;
  ScreenState& state = State();
  std::unique_lock<std::mutex> lock(state.lock);
  WaitFinishedLocked(lock, waitMs);
  *width = screen->Width();
  *height = screen->Height();
  const size_t pixels = static_cast<size_t>(*width) * *height;
  changes->clear();
  // A frame of another size holds no usable earlier picture, so the pending changes give way to
  // one covering the whole screen.
  if (frame->size() != pixels) {
    frame->resize(pixels);
    state.changes.assign(1, RECT{0, 0, *width, *height});
  }
  const RECT whole = {0, 0, *width, *height};
  for (const RECT& change : state.changes) {
    RECT part;
    // Parts outside the screen are cut off; a change wholly outside is dropped.
    if (IntersectRect(&part, &change, &whole)) {
      CopyRowsLocked(*screen, part, frame->data());
      changes->push_back(part);
    }
  }
  state.changes.clear();
  return true;
}

// Leaves the recorded changes alone, so a copy does not disturb whoever calls TakeScreenChanges.
bool CopyScreen(std::vector<uint16_t>* pixels, int* width, int* height) {
  const Dib* screen = ScreenDib();
  if (!screen)
    return false;
  std::unique_lock<std::mutex> lock(State().lock);
  WaitFinishedLocked(lock, kCopyWaitMs);
  *width = screen->Width();
  *height = screen->Height();
  pixels->resize(static_cast<size_t>(*width) * *height);
  CopyRowsLocked(*screen, RECT{0, 0, *width, *height}, pixels->data());
  return true;
}

}  // namespace gdi

namespace gdidebug {

HBITMAP ScreenBitmap() { return static_cast<HBITMAP>(static_cast<HGDIOBJ>(gdi::ScreenDib())); }

}  // namespace gdidebug
