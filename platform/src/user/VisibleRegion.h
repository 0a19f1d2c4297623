// Where windows show on the one screen: the parts of a window that no other
// window covers, the parts of the screen no window covers, and the window
// at a point. All windows clip their children and the siblings above them,
// as on the handhelds the system was made for; see-through windows (group
// boxes, WS_EX_TRANSPARENT) clip nothing and are never hit.
//
// Every function here runs with State().lock held.
#pragma once

#include "user/user_private.h"

#include <vector>

namespace platform::user {

// Disjoint rectangles (exclusive right/bottom); empty ones are never kept.
typedef std::vector<RECT> Pieces;

bool IsEmptyRect(const RECT& rect);
// Removes cut from every piece (a piece may fall into up to four).
void SubtractFromPieces(Pieces* pieces, const RECT& cut);
void IntersectPieces(Pieces* pieces, const RECT& with);
// The smallest rectangle holding every piece (empty when there is none).
RECT BoundsOfPieces(const Pieces& pieces);

// The whole window and its client area in screen coordinates.
RECT WindowScreenRectLocked(const Window& window);
RECT ClientScreenRectLocked(const Window& window);

// Is the window visible together with all its ancestors?
bool IsShownLocked(const Window& window);
bool IsSeeThroughLocked(const Window& window);

enum class WindowPart { Client, Whole };
// The pieces of the screen where that part of the window shows: cut to its
// ancestors' client areas, without its visible children and without every
// window above it. Screen coordinates; empty when the window is hidden.
Pieces VisiblePiecesLocked(const Window& window, WindowPart part);

// The pieces of area (screen coordinates) that no visible top-level window
// covers, cut to the screen.
Pieces UncoveredPiecesLocked(const RECT& area);

// The deepest shown window under a screen point, or null; inClient tells
// whether the point lies in its client area (else on its frame).
Window* WindowAtPointLocked(POINT point, bool* inClient);

}  // namespace platform::user
