// The screen: one 16-bit (5-6-5) DIB of the configured screen size that
// every window DC draws into. The display back end presents it; headless
// runs and tests read it.
#pragma once

#include "gdi/Dib.h"

#include <cstdint>
#include <vector>

namespace gdi {

// Made on first use, filled with the desktop colour; never destroyed.
Dib* ScreenDib();

// Drawing into the screen ended (a window's DC was released): the display
// shows the screen again when the count moved since it last looked.
void NoteScreenDrawn();
uint64_t ScreenGeneration();

// The screen's pixels as 5-6-5 values, top row first. The drawing threads
// are not stopped: a copy taken while one draws may show half its work.
bool CopyScreen(std::vector<uint16_t>* pixels, int* width, int* height);

}  // namespace gdi
