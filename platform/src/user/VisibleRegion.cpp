// Visible parts of windows on the screen, and hit testing.

#include "user/VisibleRegion.h"

namespace platform::user {

namespace {

// A button class window with the group-box style: a frame drawn around other
// controls, which must stay visible and reachable through it.
constexpr DWORD kButtonTypeMask = 0x0000000F;
// The masked bits hold one button type as a number, not separate flags, so the mask comes first
// and then a comparison with the whole value.
constexpr DWORD kGroupBoxStyle = 0x00000007;

// Right and bottom are exclusive, so a point on the edge between two adjoining windows belongs to
// just one of them.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// Writes out even when the rectangles do not meet; it may then be inverted, so callers use it only
// after true.
bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  *out = RECT{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return !IsEmptyRect(*out);
}

// Windows listed before window in its sibling list lie above it.
const std::vector<HWND>& SiblingsOfLocked(const Window& window) {
  if (window.parent) {
    if (Window* parent = FindLocked(window.parent))
      return parent->children;
  }
  return State().topLevel;
}

// Stops at the window itself, since the siblings after it lie below and hide nothing. The
// siblings' own visible bit is enough here: they share their ancestors with a window already known
// to be shown.
void CutWindowsAbove(const Window& window, Pieces* pieces) {
  for (HWND sibling : SiblingsOfLocked(window)) {
    if (sibling == window.handle)
      break;
    const Window* above = FindLocked(sibling);
    if (above && (above->style & WS_VISIBLE) && !IsSeeThroughLocked(*above))
      SubtractFromPieces(pieces, WindowScreenRectLocked(*above));
  }
}

}  // namespace

bool IsEmptyRect(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Cutting 3,3,6,6 out of 0,0,10,10 leaves 0,0,10,3 above, 0,6,10,10 below, 0,3,3,6 on the left and
// 6,3,10,6 on the right. The parts do not overlap, so the pieces stay disjoint.
void SubtractFromPieces(Pieces* pieces, const RECT& cut) {
  Pieces result;
  result.reserve(pieces->size() + 4);
  for (const RECT& piece : *pieces) {
    RECT overlap;
    if (!Intersect(piece, cut, &overlap)) {
      result.push_back(piece);
      continue;
    }
    // Bands above and below the cut span the piece; the sides fill between.
    const RECT parts[4] = {{piece.left, piece.top, piece.right, overlap.top},
                           {piece.left, overlap.bottom, piece.right, piece.bottom},
                           {piece.left, overlap.top, overlap.left, overlap.bottom},
                           {overlap.right, overlap.top, piece.right, overlap.bottom}};
    for (const RECT& part : parts) {
      // A cut that reaches an edge of the piece leaves no strip on that side; a cut that covers
      // the whole piece leaves none at all.
      if (!IsEmptyRect(part))
        result.push_back(part);
    }
  }
  pieces->swap(result);
}

void IntersectPieces(Pieces* pieces, const RECT& with) {
  Pieces result;
  result.reserve(pieces->size());
  for (const RECT& piece : *pieces) {
    RECT overlap;
    if (Intersect(piece, with, &overlap))
      result.push_back(overlap);
  }
  pieces->swap(result);
}

RECT BoundsOfPieces(const Pieces& pieces) {
  if (pieces.empty())
    return RECT{0, 0, 0, 0};
  RECT bounds = pieces.front();
  for (const RECT& piece : pieces) {
    bounds.left = piece.left < bounds.left ? piece.left : bounds.left;
    bounds.top = piece.top < bounds.top ? piece.top : bounds.top;
    bounds.right = piece.right > bounds.right ? piece.right : bounds.right;
    bounds.bottom = piece.bottom > bounds.bottom ? piece.bottom : bounds.bottom;
  }
  return bounds;
}

// The client rectangle's left and top are its offset inside the window, so taking them from the
// client's screen origin gives the window's corner: origin 104,126 with offset 4,26 gives 100,100.
// Only the size is taken from window.rect.
RECT WindowScreenRectLocked(const Window& window) {
  const POINT clientOrigin = ClientOriginLocked(window);
  const RECT client = ClientAreaLocked(window);
  const LONG left = clientOrigin.x - client.left;
  const LONG top = clientOrigin.y - client.top;
  return RECT{left, top, left + (window.rect.right - window.rect.left), top + (window.rect.bottom - window.rect.top)};
}

RECT ClientScreenRectLocked(const Window& window) {
  const POINT origin = ClientOriginLocked(window);
  const RECT client = ClientAreaLocked(window);
  return RECT{origin.x, origin.y, origin.x + (client.right - client.left), origin.y + (client.bottom - client.top)};
}

// One hidden or dying ancestor hides the whole subtree, even where the window's own visible bit is
// still set.
bool IsShownLocked(const Window& window) {
  for (const Window* each = &window; each; each = each->parent ? FindLocked(each->parent) : nullptr) {
    if (!(each->style & WS_VISIBLE) || each->state == WindowState::Destroying)
      return false;
  }
  return true;
}

bool IsSeeThroughLocked(const Window& window) {
  if (window.exStyle & WS_EX_TRANSPARENT)
    return true;
  // The low style bits mean something different in each window class, so they count as a group box
  // only together with the class name.
  return (window.style & WS_CHILD) && (window.style & kButtonTypeMask) == kGroupBoxStyle &&
         NamesEqual(window.windowClass->name, u"Button");
}

// Starts from the full rectangle and only ever takes away: first the window's own children, then,
// level by level up to the top, whatever the ancestors clip and the windows above them cover.
Pieces VisiblePiecesLocked(const Window& window, WindowPart part) {
  Pieces pieces;
  if (!IsShownLocked(window))
    return pieces;
  const RECT start = part == WindowPart::Client ? ClientScreenRectLocked(window) : WindowScreenRectLocked(window);
  if (IsEmptyRect(start))
    return pieces;
  pieces.push_back(start);
  // A child shows only inside the client area: the part of it lying over
  // the frame (scrolled past an edge) hides nothing there.
  const RECT client = ClientScreenRectLocked(window);
  for (HWND child : window.children) {
    const Window* each = FindLocked(child);
    RECT shown;
    if (each && (each->style & WS_VISIBLE) && !IsSeeThroughLocked(*each) &&
        Intersect(WindowScreenRectLocked(*each), client, &shown))
      SubtractFromPieces(&pieces, shown);
  }
  // At each level the siblings above that ancestor are cut too, because a window covering the
  // parent also covers the child.
  for (const Window* level = &window; level; level = level->parent ? FindLocked(level->parent) : nullptr) {
    // The window is not clipped to its own client area, or its frame would be lost when the whole
    // window is asked for.
    if (level != &window)
      IntersectPieces(&pieces, ClientScreenRectLocked(*level));
    CutWindowsAbove(*level, &pieces);
    if (pieces.empty())
      break;
  }
  return pieces;
}

Pieces UncoveredPiecesLocked(const RECT& area) {
  const ScreenSize screen = Screen();
  Pieces pieces;
  RECT onScreen;
  if (!Intersect(area, RECT{0, 0, screen.width, screen.height}, &onScreen))
    return pieces;
  pieces.push_back(onScreen);
  // Top-level windows are enough: children are clipped to their parent's client area and so cover
  // nothing outside it.
  for (HWND each : State().topLevel) {
    const Window* window = FindLocked(each);
    if (window && IsShownLocked(*window))
      SubtractFromPieces(&pieces, WindowScreenRectLocked(*window));
  }
  return pieces;
}

// Picks the front-most top-level window under the point, then goes down one level at a time until
// no child takes the point.
Window* WindowAtPointLocked(POINT point, bool* inClient) {
  *inClient = false;
  Window* hit = nullptr;
  for (HWND each : State().topLevel) {
    Window* window = FindLocked(each);
    if (window && IsShownLocked(*window) && Contains(WindowScreenRectLocked(*window), point)) {
      hit = window;
      break;
    }
  }
  while (hit) {
    // On the frame the search ends without asking the children, since they do not show there;
    // inClient stays false.
    if (!Contains(ClientScreenRectLocked(*hit), point))
      return hit;
    Window* deeper = nullptr;
    for (HWND child : hit->children) {
      Window* each = FindLocked(child);
      // The parent is already known to be shown, so the child's own visible bit decides. The list
      // runs from front to back, so the first match is the one on top.
      if (each && (each->style & WS_VISIBLE) && !IsSeeThroughLocked(*each) &&
          Contains(WindowScreenRectLocked(*each), point)) {
        deeper = each;
        break;
      }
    }
    if (!deeper) {
      *inClient = true;
      return hit;
    }
    hit = deeper;
  }
  return nullptr;
}

}  // namespace platform::user
