// The screen: one 16-bit (5-6-5) DIB of the configured screen size that
// every window DC draws into. The display back end presents it; headless
// runs and tests read it.
//
// Drawing into the screen and reading it out are serialised by the screen's
// lock: every drawing primitive of a window DC holds it while it writes and
// notes the rectangles it wrote (ScreenDrawing). A frame is finished when no
// window DC is open: readers wait for that moment (a little while at most),
// so they never show a window half painted.
#pragma once

#include "gdi/Dib.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace gdi {

// Made on first use, filled with the desktop colour; never destroyed.
Dib* ScreenDib();

// Held by one drawing primitive on a window DC while it writes into the
// screen; Note tells which part (screen coordinates, exclusive right and
// bottom) it is about to write.
class ScreenDrawing {
 public:
  ScreenDrawing();
  ~ScreenDrawing();
  ScreenDrawing(const ScreenDrawing&) = delete;
  ScreenDrawing& operator=(const ScreenDrawing&) = delete;
  void Note(const RECT& written);

 private:
  std::lock_guard<std::mutex> m_guard;
};

// A window DC opened on the screen, and closed again: the frame is finished
// when the last one closes, and the display shows it.
void NoteScreenDCOpened();
void NoteScreenDrawn();
uint64_t ScreenGeneration();

// The count of WakeScreenWaiters calls so far. A waiter reads it before it
// looks whether it has work, and hands it to WaitScreenDrawn, so that a wake
// between the look and the wait is not lost.
uint64_t ScreenWakes();
// Waits until the generation differs from seen, a wake came after wakesSeen,
// or timeoutMs passed (-1: without limit); the generation now.
uint64_t WaitScreenDrawn(uint64_t seen, uint64_t wakesSeen, int timeoutMs);
// Ends every WaitScreenDrawn early.
void WakeScreenWaiters();
// Called (on the drawing thread) whenever a frame was finished, for a
// display that waits for events of its own; null to stop.
void SetScreenDrawnListener(void (*listener)());

// The parts of the screen written since the last take, at most
// kMaxScreenChanges rectangles (more are merged), copied into *frame (a
// whole screen of 5-6-5 values, top row first, sized on first use) from a
// finished frame. waitMs bounds the wait for the open DCs to close (-1: no
// limit); after it the changes are taken as they are. False when the screen does not exist.
constexpr int kMaxScreenChanges = 16;
bool TakeScreenChanges(std::vector<uint16_t>* frame, int* width, int* height, std::vector<RECT>* changes,
                       int waitMs);

// The screen's pixels as 5-6-5 values, top row first, from a finished frame
// (waiting a little for one).
bool CopyScreen(std::vector<uint16_t>* pixels, int* width, int* height);

}  // namespace gdi
