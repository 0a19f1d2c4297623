// Rectangles of the skin engine: right and bottom are the last pixel
// (inclusive). Skins may give any 32-bit numbers, so sums saturate.
#pragma once

#include <windows.h>

#include <cstdint>

inline LONG SkinSaturate(long long value) {
  return static_cast<LONG>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

inline LONG SkinAdd(LONG a, long long b) { return SkinSaturate(a + b); }

// The inclusive rectangle of x, y, width, height.
inline RECT SkinRect(int x, int y, int width, int height) {
  return RECT{x, y, SkinAdd(x, static_cast<long long>(width) - 1), SkinAdd(y, static_cast<long long>(height) - 1)};
}

inline LONG SkinWidth(const RECT& r) { return SkinSaturate(static_cast<long long>(r.right) - r.left + 1); }
inline LONG SkinHeight(const RECT& r) { return SkinSaturate(static_cast<long long>(r.bottom) - r.top + 1); }

// The common part of two inclusive rectangles; false when they do not meet.
inline bool SkinIntersect(const RECT& a, const RECT& b, RECT* out) {
  const RECT common = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                       a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (common.left > common.right || common.top > common.bottom)
    return false;
  *out = common;
  return true;
}

const RECT kSkinUnsetRect = {-1, -1, -1, -1};

// The signed halves of a mouse message's lParam (a captured element gets
// points outside itself).
inline int SkinPointX(LPARAM lParam) { return static_cast<short>(LOWORD(lParam)); }
inline int SkinPointY(LPARAM lParam) { return static_cast<short>(HIWORD(lParam)); }
