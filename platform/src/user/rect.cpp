// Rectangle helpers. Rectangles exclude their right and bottom edges.

#include <windows.h>

#include <algorithm>

// ---- SetRect ----
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect)
    return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

// ---- SetRectEmpty ----
BOOL SetRectEmpty(LPRECT rect) {
  return SetRect(rect, 0, 0, 0, 0);
}

// ---- CopyRect ----
BOOL CopyRect(LPRECT destination, const RECT* source) {
  if (!destination || !source)
    return FALSE;
  *destination = *source;
  return TRUE;
}

// ---- IsRectEmpty ----
BOOL IsRectEmpty(const RECT* rect) {
  // A null rectangle counts as empty, and so does an inverted one: left 10 with right 10 or right
  // 5 both give TRUE.
  return !rect || rect->right <= rect->left || rect->bottom <= rect->top;
}

// ---- PtInRect ----
BOOL PtInRect(const RECT* rect, POINT point) {
  // The half-open test gives a shared edge to one neighbour: for {0,0,10,10} and {10,0,20,10}, the
  // point (10,5) fails the first and passes the second.
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// ---- OffsetRect ----
BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect)
    return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// ---- InflateRect ----
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect)
    return FALSE;
  // Both sides move, so the width grows by twice dx: 10 to 20 with dx 2 becomes 8 to 22. Negative
  // values shrink and can invert the rectangle, which IsRectEmpty then reports as empty.
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

// ---- IntersectRect ----
BOOL IntersectRect(LPRECT destination, const RECT* first, const RECT* second) {
  if (!destination || !first || !second)
    return FALSE;
  // Built in a local so that destination may also be an input. Rectangles that merely touch give
  // zero width here and take the empty path.
  RECT result{std::max(first->left, second->left), std::max(first->top, second->top),
              std::min(first->right, second->right), std::min(first->bottom, second->bottom)};
  if (IsRectEmpty(&result)) {
    SetRectEmpty(destination);
    return FALSE;
  }
  *destination = result;
  return TRUE;
}

// ---- UnionRect ----
BOOL UnionRect(LPRECT destination, const RECT* first, const RECT* second) {
  if (!destination || !first || !second)
    return FALSE;
  // An empty input is left out, coordinates included; otherwise a zero rectangle would stretch the
  // union to (0,0). With both empty, destination is cleared and && FALSE turns SetRectEmpty's
  // success into FALSE.
  if (IsRectEmpty(first))
    return IsRectEmpty(second) ? SetRectEmpty(destination) && FALSE : CopyRect(destination, second);
  if (IsRectEmpty(second))
    return CopyRect(destination, first);
  *destination = RECT{std::min(first->left, second->left), std::min(first->top, second->top),
                      std::max(first->right, second->right), std::max(first->bottom, second->bottom)};
  return TRUE;
}

// ---- EqualRect ----
BOOL EqualRect(const RECT* first, const RECT* second) {
  return first && second && first->left == second->left && first->top == second->top &&
         first->right == second->right && first->bottom == second->bottom;
}
