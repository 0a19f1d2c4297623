// Bitmaps, pixel access, blits and filling. Every transfer converts through
// the pixel-format tables of Dib; rows of the same format without stretching
// or a key colour are copied bytewise.
#include "gdi/DeviceContext.h"

#include <cstring>
#include <vector>

namespace gdi {

namespace {

// Creates bitmaps, copies pixels between them, fills rectangles and reads or sets single pixels.
// The blit functions pack their arguments into a Transfer, ResolveSource supplies the source
// bitmap and its origin, and RunTransfer checks the result and picks a row copier for each visible
// rectangle. Coordinates stay in the caller's space until a row is touched; only then are the
// origins of the device contexts added.
DeviceContext* LookupDC(HDC hdc) { return Lookup<DeviceContext>(hdc); }

// A source picture: a bitmap and where the caller's (0, 0) lies in it.
struct Source {
  const Dib* dib = nullptr;
  int originX = 0;
  int originY = 0;
};

// A bitmap handle leaves the origin at (0, 0), while a device context brings its own. A context
// without a bitmap is refused, so success means that dib is set.
bool ResolveSource(HANDLE handle, Source* source) {
  GdiObject* object = LookupAnyObject(handle);
  if (!object)
    return false;
  if (object->Kind() == GdiKind::Bitmap) {
    source->dib = static_cast<Dib*>(object);
    return true;
  }
  if (object->Kind() == GdiKind::DeviceContext) {
    const DeviceContext* dc = static_cast<DeviceContext*>(object);
    source->dib = dc->target;
    source->originX = dc->originX;
    source->originY = dc->originY;
    return source->dib != nullptr;
  }
  return false;
}

// Positions are as the caller gave them, without any origin added. The key means something only
// while keyed is true.
struct Transfer {
  DeviceContext* dst;
  int x, y, width, height;
  Source src;
  int srcX, srcY, srcWidth, srcHeight;
  bool keyed;
  COLORREF key;
};

// Writes the pixels of one destination row span whose source pixels are
// known, leaving key-coloured ones untouched.
void WriteSpan(Dib& target, int x, int y, int count, const COLORREF* colors, bool keyed, COLORREF key) {
  if (!keyed) {
    target.Ops().writeRow(target, x, y, count, colors);
    return;
  }
  // Alternates between skipping key colours and writing the run after them. With K for the key,
  // the row K A A K B is written as columns 1 to 2 and then column 4.
  int i = 0;
  while (i < count) {
    while (i < count && colors[i] == key)
      ++i;
    int run = i;
    while (run < count && colors[run] != key)
      ++run;
    // The run is empty when the row ends in key colours.
    if (run > i)
      target.Ops().writeRow(target, x + i, y, run - i, colors + i);
    i = run;
  }
}

void CopyRowsUnscaled(const Transfer& t, const RECT& visible) {
  Dib& target = *t.dst->target;
  const Dib& src = *t.src.dib;
  // Destination columns whose source column lies inside the source picture.
  const int shiftX = t.srcX + t.src.originX - t.x;
  // The shifts lead from a destination position in DC coordinates straight to a position in the
  // source bitmap.
  const int shiftY = t.srcY + t.src.originY - t.y;
  // With t.x = 10, t.srcX = 3 and no source origin, shiftX is -7: destination column 10 reads
  // source column 3, and columns left of 7 have no source and are left alone.
  int x0 = visible.left > -shiftX ? visible.left : -shiftX;
  int x1 = visible.right < src.Width() - shiftX ? visible.right : src.Width() - shiftX;
  if (x1 <= x0)
    return;
  const int count = x1 - x0;
  // A key needs every pixel looked at as a colour, so only unkeyed copies between equal formats
  // may move raw bytes. The colour buffer then stays empty.
  const bool bytewise = !t.keyed && target.SameFormat(src);
  const int bytesPerPixel = src.BitsPerPixel() / 8;
  std::vector<COLORREF> row(bytewise ? 0 : count);
  const COLORREF key = t.keyed ? src.Ops().quantize(src, t.key) : 0;
  // Copying within one bitmap downwards must start at the bottom row, or
  // rows would be overwritten before they are read.
  const bool bottomFirst = &src == &target && shiftY - t.dst->originY < 0;
  for (int step = 0; step < visible.bottom - visible.top; ++step) {
    // Moving rows down by 5 within one bitmap, row 14 takes row 9 before row 9 itself takes row 4;
    // from the top, row 9 would be lost first.
    const int y = bottomFirst ? visible.bottom - 1 - step : visible.top + step;
    const int sy = y + shiftY;
    if (sy < 0 || sy >= src.Height())
      continue;
    const int tx = x0 + t.dst->originX, ty = y + t.dst->originY;
    if (bytewise) {
      // Source and destination can overlap within a single row when a bitmap is copied onto itself
      // sideways, which memcpy does not allow.
      memmove(target.Row(ty) + static_cast<size_t>(tx) * bytesPerPixel,
              src.Row(sy) + static_cast<size_t>(x0 + shiftX) * bytesPerPixel, static_cast<size_t>(count) * bytesPerPixel);
      continue;
    }
    // The whole span is buffered before anything is written, so a sideways overlap does no harm on
    // this path either.
    src.Ops().readRow(src, x0 + shiftX, sy, count, row.data());
    WriteSpan(target, tx, ty, count, row.data(), t.keyed, key);
  }
}

// Nearest-neighbour stretching: destination pixel d takes source pixel
// srcX + (d - x) * srcWidth / width.
void CopyRowsScaled(const Transfer& t, const RECT& visible) {
  Dib& target = *t.dst->target;
  const Dib& src = *t.src.dib;
  const int count = visible.right - visible.left;
  std::vector<COLORREF> sourceRow(src.Width());
  std::vector<COLORREF> row(count);
  std::vector<int> columns(count);
  // The source columns are the same for every row and are worked out once. Offsets count from t.x,
  // not from the visible edge, so a clipped part samples the same pixels as the full picture.
  // Stretching 2 columns to 4 gives offsets 0, 0, 1, 1. The 64-bit product keeps large sizes from
  // overflowing.
  for (int i = 0; i < count; ++i)
    columns[i] = t.srcX + t.src.originX +
                 static_cast<int>(static_cast<long long>(visible.left + i - t.x) * t.srcWidth / t.width);
  const COLORREF key = t.keyed ? src.Ops().quantize(src, t.key) : 0;
  for (int y = visible.top; y < visible.bottom; ++y) {
    const int sy =
        t.srcY + t.src.originY + static_cast<int>(static_cast<long long>(y - t.y) * t.srcHeight / t.height);
    if (sy < 0 || sy >= src.Height())
      continue;
    // The full source row is read because the columns index it by bitmap position, origin
    // included.
    src.Ops().readRow(src, 0, sy, src.Width(), sourceRow.data());
    // Write runs of destination pixels whose source column exists.
    int i = 0;
    while (i < count) {
      while (i < count && (columns[i] < 0 || columns[i] >= src.Width()))
        ++i;
      int run = i;
      while (run < count && columns[run] >= 0 && columns[run] < src.Width()) {
        row[run] = sourceRow[columns[run]];
        ++run;
      }
      if (run > i)
        WriteSpan(target, visible.left + i + t.dst->originX, y + t.dst->originY, run - i, row.data() + i, t.keyed,
                  key);
      i = run;
    }
  }
}

// A missing context or bitmap fails even when the size is empty. Zero or negative sizes succeed
// without drawing, so nothing is mirrored, and the check also keeps CopyRowsScaled from dividing
// by zero.
BOOL RunTransfer(const Transfer& t) {
  if (!t.dst || !t.dst->target || !t.src.dib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (t.width <= 0 || t.height <= 0 || t.srcWidth <= 0 || t.srcHeight <= 0)
    return TRUE;  // nothing to draw
  const bool unscaled = t.width == t.srcWidth && t.height == t.srcHeight;
  t.dst->ForEachDrawable(RECT{t.x, t.y, t.x + t.width, t.y + t.height}, [&t, unscaled](const RECT& visible) {
    if (unscaled)
      CopyRowsUnscaled(t, visible);
    else
      CopyRowsScaled(t, visible);
  });
  return TRUE;
}

// A context without a bitmap counts as success, with nothing filled.
BOOL FillArea(DeviceContext* dc, const RECT& rect, COLORREF color) {
  if (!dc->target)
    return TRUE;
  Dib& target = *dc->target;
  dc->ForEachDrawable(rect, [&](const RECT& visible) {
    for (int y = visible.top; y < visible.bottom; ++y)
      target.Ops().fillRow(target, visible.left + dc->originX, y + dc->originY, visible.right - visible.left, color);
  });
  return TRUE;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// The caller's pointer is cleared first, so it is null when creation fails. On success it points
// at the bitmap's own pixels, not at a copy.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits)
    *bits = nullptr;
  Dib* dib = Dib::Create(info, usage);
  if (!dib)
    return nullptr;
  if (bits)
    *bits = dib->Bits();
  return static_cast<HBITMAP>(RegisterObject(dib));
}

// The depth is fixed at 16 bits whatever context is passed, in line with what GetDeviceCaps
// reports.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  Dib* dib = Dib::CreateSimple(width, height, 16);
  return dib ? static_cast<HBITMAP>(RegisterObject(dib)) : nullptr;
}

// The callback runs only if the pixel is drawable, so a clipped pixel yields CLR_INVALID.
// Otherwise the result is the colour as the target's format holds it, which may differ from the
// one asked for.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !dc->target)
    return CLR_INVALID;
  bool drawn = false;
  Dib& target = *dc->target;
  const COLORREF value = color & 0xFFFFFF;
  dc->ForEachDrawable(RECT{x, y, x + 1, y + 1}, [&](const RECT&) {
    target.Ops().writeRow(target, x + dc->originX, y + dc->originY, 1, &value);
    drawn = true;
  });
  return drawn ? target.Ops().quantize(target, value) : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !dc->target)
    return CLR_INVALID;
  const int tx = x + dc->originX, ty = y + dc->originY;
  // Only the bitmap's bounds count here; unlike SetPixel, reading ignores the clip region.
  if (tx < 0 || ty < 0 || tx >= dc->target->Width() || ty >= dc->target->Height())
    return CLR_INVALID;
  COLORREF value = 0;
  dc->target->Ops().readRow(*dc->target, tx, ty, 1, &value);
  return value;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  DeviceContext* dc = LookupDC(dst);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // These two operations need no source, so they are handled before src is looked at and work with
  // a null one.
  if (rop == BLACKNESS || rop == WHITENESS)
    return FillArea(dc, RECT{x, y, x + width, y + height}, rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
  if (rop != SRCCOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Transfer t = {dc, x, y, width, height, {}, srcX, srcY, width, height, false, 0};
  // ResolveSource would also accept a bitmap handle; the second test insists on a device context.
  if (!ResolveSource(src, &t.src) || LookupObject(src, GdiKind::DeviceContext) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RunTransfer(t);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  DeviceContext* dc = LookupDC(dst);
  // All these failures, a bad destination handle included, report ERROR_INVALID_PARAMETER, where
  // BitBlt reports ERROR_INVALID_HANDLE for handles.
  if (!dc || rop != SRCCOPY || LookupObject(src, GdiKind::DeviceContext) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Transfer t = {dc, x, y, width, height, {}, srcX, srcY, srcWidth, srcHeight, false, 0};
  if (!ResolveSource(src, &t.src))
    return FALSE;
  return RunTransfer(t);
}

// The source may be a bitmap handle as well as a device context, unlike in the two blits above.
BOOL TransparentImage(HDC dst, LONG x, LONG y, LONG width, LONG height, HANDLE src, LONG srcX, LONG srcY,
                      LONG srcWidth, LONG srcHeight, COLORREF transparent) {
  DeviceContext* dc = LookupDC(dst);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // CLR_INVALID as the transparent colour switches keying off, which leaves a plain copy or
  // stretch.
  Transfer t = {dc, x, y, width, height, {}, srcX, srcY, srcWidth, srcHeight, transparent != CLR_INVALID,
                transparent & 0xFFFFFF};
  if (!ResolveSource(src, &t.src)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RunTransfer(t);
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
  DeviceContext* dc = LookupDC(hdc);
  Brush* brush = Lookup<Brush>(handle);
  if (!dc || !rect || !brush)
    return 0;
  // A hollow brush paints nothing, yet the call still reports success.
  if (!brush->hollow)
    FillArea(dc, *rect, brush->color);
  return 1;
}
