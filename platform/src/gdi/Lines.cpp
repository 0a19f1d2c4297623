// Pens, outlines and lines.
#include "gdi/DeviceContext.h"

#include <cstdlib>

namespace gdi {

namespace {

// The rectangle is in DC coordinates. ForEachDrawable hands back its visible parts, and the DC
// origin is added only when a row is written to the target.
void FillClipped(DeviceContext& dc, const RECT& rect, COLORREF color) {
  if (!dc.target)
    return;
  dc.ForEachDrawable(rect, [&dc, color](const RECT& visible) {
    for (int y = visible.top; y < visible.bottom; ++y)
      dc.target->Ops().fillRow(*dc.target, visible.left + dc.originX, y + dc.originY, visible.right - visible.left,
                               color);
  });
}

// Right and bottom are exclusive: for {0, 0, 10, 8} and width 1 the lower edge is row 7 and the
// right edge column 9. The corners are filled twice with the same colour.
void Outline(DeviceContext& dc, const RECT& r, int width, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top)
    return;
  FillClipped(dc, RECT{r.left, r.top, r.right, r.top + width}, color);
  FillClipped(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, color);
  FillClipped(dc, RECT{r.left, r.top, r.left + width, r.bottom}, color);
  FillClipped(dc, RECT{r.right - width, r.top, r.right, r.bottom}, color);
}

// Bresenham from (x0, y0) up to but not including (x1, y1).
void DrawLine(DeviceContext& dc, const Pen& pen, int x0, int y0, int x1, int y1) {
  const int dx = abs(x1 - x0), dy = -abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  // The pen is a square around the point: width 3 covers x-1 to x+1, width 2 covers x-1 and x.
  const int half = pen.width / 2;
  while (x0 != x1 || y0 != y1) {
    FillClipped(dc, RECT{x0 - half, y0 - half, x0 - half + pen.width, y0 - half + pen.width}, pen.color);
    // Both tests use the value from before either step, so one pass can move diagonally. From
    // (0,0) to (3,1) the points drawn are (0,0), (1,0) and (2,1).
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// A null pen means "draw no line", whether none is selected or the selected one is hollow.
const Pen* SelectedPen(const DeviceContext& dc) {
  const Pen* pen = Lookup<Pen>(dc.pen);
  return pen && !pen->hollow ? pen : nullptr;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
  Pen* pen = new (std::nothrow) Pen();
  if (!pen)
    return nullptr;
  pen->color = color & 0xFFFFFF;
  pen->width = width < 1 ? 1 : (width > 1000 ? 1000 : width);
  pen->hollow = style == PS_NULL;
  return static_cast<HPEN>(RegisterObject(pen));
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH handle) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  Brush* brush = Lookup<Brush>(handle);
  if (!dc || !rect || !brush)
    return 0;
  if (!brush->hollow)
    Outline(*dc, *rect, 1, brush->color);
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc)
    return FALSE;
  const Brush* brush = Lookup<Brush>(dc->brush);
  const Pen* pen = SelectedPen(*dc);
  // The fill stays inside the outline: a pen of width 2 on {0, 0, 10, 10} leaves {2, 2, 8, 8} for
  // the brush. Without a pen the brush covers the whole rectangle.
  const int inset = pen ? pen->width : 0;
  if (brush && !brush->hollow)
    FillClipped(*dc, RECT{left + inset, top + inset, right - inset, bottom - inset}, brush->color);
  if (pen)
    Outline(*dc, RECT{left, top, right, bottom}, pen->width, pen->color);
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc)
    return FALSE;
  if (previous)
    *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc)
    return FALSE;
  if (const Pen* pen = SelectedPen(*dc))
    DrawLine(*dc, *pen, dc->position.x, dc->position.y, x, y);
  // The position moves even when no pen draws, so later segments still start at the right place.
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!points || count < 2)
    return FALSE;
  // The segments run through the DC's position, which is put back afterwards. As each one omits
  // its end point, the last point of the polyline stays undrawn.
  POINT saved;
  if (!MoveToEx(hdc, points[0].x, points[0].y, &saved))
    return FALSE;
  for (int i = 1; i < count; ++i)
    LineTo(hdc, points[i].x, points[i].y);
  MoveToEx(hdc, saved.x, saved.y, nullptr);
  return TRUE;
}
