// The screen: one 16-bit (5-6-5) DIB of the configured screen size that
// every window DC draws into. The display back end presents it; headless
// runs and tests read it.
#pragma once

#include "gdi/Dib.h"

namespace gdi {

// Made on first use; never destroyed.
Dib* ScreenDib();

}  // namespace gdi
