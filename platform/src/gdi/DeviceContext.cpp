// Device contexts, selection, regions, brushes and object bookkeeping.
#include "gdi/DeviceContext.h"

#include "gdi/Font.h"
#include "gdi/ScreenSurface.h"

#include <cstring>

namespace gdi {

namespace {

// Colour of each stock brush index 0-4.
const COLORREF kStockBrushColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                      RGB(64, 64, 64), RGB(0, 0, 0)};

// The shared stock objects, each registered so that handle lookups find it. They are marked as
// stock because DeleteObject must never free them: the brushes and pens are array members, not
// allocations of their own.
struct StockObjects {
  Brush brushes[6];
  Pen pens[3];
  Dib* bitmap = nullptr;
  Font* systemFont = nullptr;

  StockObjects() {
    for (int i = 0; i < 6; ++i) {
      brushes[i].MarkStock();
      // The colour table covers indexes 0 to 4; the sixth brush is the hollow one, whose colour
      // FillRect never uses.
      brushes[i].color = i < 5 ? kStockBrushColors[i] : 0;
      brushes[i].hollow = i == NULL_BRUSH;
      RegisterObject(&brushes[i]);
    }
    for (int i = 0; i < 3; ++i) {
      pens[i].MarkStock();
      // The order is white, black, hollow, and GetStockObject relies on it when it subtracts
      // WHITE_PEN from the index.
      pens[i].color = i == 0 ? RGB(255, 255, 255) : 0;
      pens[i].hollow = i == 2;
      RegisterObject(&pens[i]);
    }
    // A single pixel is enough, as this only gives new memory contexts something selected. If
    // creation fails the pointer stays null and such contexts start without a target.
    bitmap = Dib::CreateSimple(1, 1, 16);
    if (bitmap) {
      bitmap->MarkStock();
      RegisterObject(bitmap);
    }
    systemFont = Font::CreateSystemFont();
    if (systemFont) {
      systemFont->MarkStock();
      RegisterObject(systemFont);
    }
  }
};

StockObjects& Stock() {
  // Built on first use and kept until the process ends, so stock handles stay valid even during
  // exit.
  static StockObjects* stock = new StockObjects;  // never destroyed
  return *stock;
}

DeviceContext* LookupDC(HDC hdc) { return Lookup<DeviceContext>(hdc); }

}  // namespace

Dib* StockBitmap() { return Stock().bitmap; }

// Rectangles that merely touch do not intersect: columns 0 to 10 and 10 to 20 give false and an
// all-zero result.
bool IntersectRects(const RECT& a, const RECT& b, RECT* out) {
  // The result is built in a local first, because DrawableRect passes the same rectangle as input
  // and output.
  RECT r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = RECT{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

DeviceContext::DeviceContext() : GdiObject(kKind) {}

// Narrows the target's bounds step by step and gives an all-zero rectangle as soon as nothing is
// left. With originX = 20, a target 240 wide spans columns -20 to 220 in DC coordinates.
RECT DeviceContext::DrawableRect() const {
  RECT result = {0, 0, 0, 0};
  if (!target)
    return result;
  // The target in DC coordinates.
  RECT bounds = {-originX, -originY, target->Width() - originX, target->Height() - originY};
  // Only contexts that are not memory contexts are held to their area; a memory context may draw
  // on its whole bitmap.
  if (!memory && !IntersectRects(bounds, area, &bounds))
    return result;
  if (hasClip && !IntersectRects(bounds, clip, &bounds))
    return result;
  return bounds;
}

// The handle is looked up on every call because DeleteObject does not refuse a font that is still
// selected; when the lookup finds nothing, the system font steps in.
Font* DeviceContext::SelectedFont() const {
  Font* selected = Lookup<Font>(font);
  return selected ? selected : Stock().systemFont;
}

}  // namespace gdi

using namespace gdi;

// The context passed in is ignored. The new one starts with the stock one-pixel bitmap, white
// brush, black pen and system font, so callers must select a bitmap of their own before drawing
// anything larger.
HDC CreateCompatibleDC(HDC) {
  DeviceContext* dc = new (std::nothrow) DeviceContext();
  if (!dc) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  StockObjects& stock = Stock();
  dc->target = stock.bitmap;
  dc->brush = &stock.brushes[WHITE_BRUSH];
  dc->pen = &stock.pens[1];
  dc->font = stock.systemFont;
  return static_cast<HDC>(RegisterObject(dc));
}

BOOL DeleteDC(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc)
    return FALSE;
  // Releases the bitmap, which could otherwise neither be deleted nor selected into another
  // context. The bitmap itself lives on.
  if (dc->target && dc->memory && dc->target->selectedInto == dc)
    dc->target->selectedInto = nullptr;
  if (!dc->memory)
    NoteScreenDrawn();
  // The handle is withdrawn before the memory is freed, so no lookup can return a deleted context.
  UnregisterObject(dc);
  delete dc;
  return TRUE;
}

// The answers are the same for every context: 16 bits per pixel in one plane at 96 dpi, and 0 for
// any other index.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case BITSPIXEL:
      return 16;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

// Returns what was selected before, so callers can put it back. Regions are the exception: they
// give the region code of SelectClipRgn, cast to a handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  DeviceContext* dc = LookupDC(hdc);
  GdiObject* selected = LookupAnyObject(object);
  if (!dc || !selected) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ previous = nullptr;
  switch (selected->Kind()) {
    // Fails without changing anything if this is not a memory context or another context holds the
    // bitmap. The stock bitmap is exempt, since many contexts share it, and its selectedInto is
    // never set here.
    case GdiKind::Bitmap: {
      Dib* dib = static_cast<Dib*>(selected);
      // A bitmap lives in one memory DC at a time.
      if (!dc->memory || (!dib->IsStock() && dib->selectedInto && dib->selectedInto != dc))
        return nullptr;
      previous = dc->target;
      // The old bitmap is released before the new one is marked, so selecting the same bitmap
      // again leaves it marked as selected.
      if (dc->target && dc->target->selectedInto == dc)
        dc->target->selectedInto = nullptr;
      dc->target = dib;
      if (!dib->IsStock())
        dib->selectedInto = dc;
      return previous;
    }
    case GdiKind::Brush:
      previous = dc->brush;
      // Nothing in the brush records that it is selected, so unlike a bitmap it can be deleted
      // while in use; the same goes for pens and fonts.
      dc->brush = object;
      return previous;
    case GdiKind::Pen:
      previous = dc->pen;
      dc->pen = object;
      return previous;
    case GdiKind::Font:
      previous = dc->font;
      dc->font = object;
      return previous;
    case GdiKind::Region:
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(object))));
    default:
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc)
    return nullptr;
  switch (type) {
    case OBJ_BITMAP: return dc->target;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_PEN: return dc->pen;
    case OBJ_FONT: return dc->font;
    default: return nullptr;
  }
}

// Device contexts are refused here and must go through DeleteDC, which also releases their bitmap.
// Deleting a stock object succeeds but does nothing.
BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* found = LookupAnyObject(object);
  if (!found || found->Kind() == GdiKind::DeviceContext)
    return FALSE;
  if (found->IsStock())
    return TRUE;
  if (found->Kind() == GdiKind::Bitmap && static_cast<Dib*>(found)->selectedInto)
    return FALSE;  // still selected into a DC
  UnregisterObject(found);
  delete found;
  return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  GdiObject* found = LookupAnyObject(object);
  if (!found)
    return 0;
  if (found->Kind() == GdiKind::Bitmap) {
    const Dib* dib = static_cast<Dib*>(found);
    DIBSECTION section = {};
    section.dsBm.bmType = 0;
    section.dsBm.bmWidth = dib->Width();
    section.dsBm.bmHeight = dib->Height();
    section.dsBm.bmWidthBytes = dib->Stride();
    section.dsBm.bmPlanes = 1;
    section.dsBm.bmBitsPixel = static_cast<WORD>(dib->BitsPerPixel());
    section.dsBm.bmBits = dib->Bits();
    section.dsBmih = dib->Header();
    memcpy(section.dsBitfields, dib->Masks(), sizeof section.dsBitfields);
    // A null buffer asks for the size needed, whatever size says.
    if (!buffer)
      return sizeof(DIBSECTION);
    // Bitmaps are copied as a full DIBSECTION or as its leading BITMAP, never cut in between; a
    // buffer smaller than BITMAP gets nothing and the result is 0.
    const int copied = size >= static_cast<int>(sizeof(DIBSECTION)) ? sizeof(DIBSECTION)
                       : size >= static_cast<int>(sizeof(BITMAP)) ? sizeof(BITMAP)
                                                                   : 0;
    memcpy(buffer, &section, copied);
    return copied;
  }
  if (found->Kind() == GdiKind::Font) {
    if (!buffer)
      return sizeof(LOGFONTW);
    // Unlike a bitmap description, a LOGFONTW may be cut off at any length the caller gives.
    const int copied = size < static_cast<int>(sizeof(LOGFONTW)) ? size : sizeof(LOGFONTW);
    if (copied <= 0)
      return 0;
    memcpy(buffer, &static_cast<Font*>(found)->LogFont(), copied);
    return copied;
  }
  return 0;
}

DWORD GetObjectType(HGDIOBJ object) {
  GdiObject* found = LookupAnyObject(object);
  if (!found)
    return 0;
  switch (found->Kind()) {
    case GdiKind::Bitmap: return OBJ_BITMAP;
    case GdiKind::DeviceContext: return static_cast<DeviceContext*>(found)->memory ? OBJ_MEMDC : OBJ_DC;
    case GdiKind::Region: return OBJ_REGION;
    case GdiKind::Brush: return OBJ_BRUSH;
    case GdiKind::Pen: return OBJ_PEN;
    case GdiKind::Font: return OBJ_FONT;
  }
  return 0;
}

HGDIOBJ GetStockObject(int index) {
  StockObjects& stock = Stock();
  // Brush indexes match the array positions directly, while pens start at WHITE_PEN, so BLACK_PEN
  // yields pens[1]. Other indexes give null, as does SYSTEM_FONT if that font could not be
  // created.
  if (index >= WHITE_BRUSH && index <= NULL_BRUSH)
    return &stock.brushes[index];
  if (index >= WHITE_PEN && index <= NULL_PEN)
    return &stock.pens[index - WHITE_PEN];
  if (index == SYSTEM_FONT)
    return stock.systemFont;
  return nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Brush* brush = new (std::nothrow) Brush();
  if (!brush)
    return nullptr;
  brush->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(RegisterObject(brush));
}

// The corners are sorted so that width and height are never negative: (30, 5, 10, 20) becomes left
// 10, top 5, right 30, bottom 20.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  Region* region = new (std::nothrow) Region();
  if (!region)
    return nullptr;
  // Corners may come in any order.
  region->rect = RECT{left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
                      top < bottom ? bottom : top};
  return static_cast<HRGN>(RegisterObject(region));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

int GetRgnBox(HRGN handle, LPRECT rect) {
  Region* region = Lookup<Region>(handle);
  if (!region || !rect)
    return ERROR;
  *rect = region->rect;
  return rect->right > rect->left && rect->bottom > rect->top ? SIMPLEREGION : NULLREGION;
}

// A null handle removes the clip. An unknown handle returns ERROR and leaves the previous clip in
// force.
int SelectClipRgn(HDC hdc, HRGN handle) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc)
    return ERROR;
  if (!handle) {
    dc->hasClip = false;
    return SIMPLEREGION;
  }
  Region* region = Lookup<Region>(handle);
  if (!region)
    return ERROR;
  // The DC keeps a copy: the region may be deleted right after.
  dc->hasClip = true;
  dc->clip = region->rect;
  // An empty region still counts as a clip, so afterwards DrawableRect is empty and nothing is
  // drawn until the clip is changed or removed.
  return dc->clip.right > dc->clip.left && dc->clip.bottom > dc->clip.top ? SIMPLEREGION : NULLREGION;
}

int GetClipBox(HDC hdc, LPRECT rect) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !rect)
    return ERROR;
  *rect = dc->DrawableRect();
  // An empty intersection comes back as all zeros, so testing the width is enough.
  return rect->right > rect->left ? SIMPLEREGION : NULLREGION;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc)
    return CLR_INVALID;
  const COLORREF previous = dc->textColor;
  // Dropping the high byte means that a colour stored here can never equal CLR_INVALID, which
  // callers read as failure.
  dc->textColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetTextColor(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc)
    return CLR_INVALID;
  const COLORREF previous = dc->bkColor;
  dc->bkColor = color & 0xFFFFFF;
  return previous;
}

COLORREF GetBkColor(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->bkColor : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = LookupDC(hdc);
  // An unknown mode changes nothing. The result 0 is free to signal failure because neither
  // TRANSPARENT nor OPAQUE has that value.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
    return 0;
  const int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC hdc) {
  DeviceContext* dc = LookupDC(hdc);
  return dc ? dc->bkMode : 0;
}
