// Update areas of windows, WM_PAINT, and DCs that draw windows into the
// screen surface.
//
// Each window's update area is one rectangle (the union of what was
// invalidated) in client coordinates. When it becomes non-empty a WM_PAINT
// is posted once; BeginPaint and ValidateRect empty it again.
//
// Lock order: the paint table's lock, then the window tree's lock (which is
// always innermost); neither is held while a message is posted or sent.
#include "gdi/DeviceContext.h"
#include "gdi/ScreenSurface.h"
#include "user/user_private.h"

#include <mutex>
#include <unordered_map>

namespace gdi {

namespace {

struct UpdateArea {
  RECT rect = {};
  bool erase = false;
};

struct PaintTable {
  std::mutex lock;
  std::unordered_map<HWND, UpdateArea> areas;
};

PaintTable& Paints() {
  static PaintTable* table = new PaintTable;  // never destroyed
  return *table;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a))
    return b;
  if (IsEmpty(b))
    return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
              a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// Where a window's client area lies on the screen, and the part of it its
// ancestors leave visible (client coordinates). False for an unknown window.
struct ClientPlace {
  POINT origin = {};
  RECT visible = {};
  RECT client = {};  // (0, 0, width, height)
};

bool PlaceOf(HWND window, ClientPlace* place) {
  using namespace platform::user;
  UserState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  const Window* w = FindLocked(window);
  if (!w)
    return false;
  const RECT area = ClientAreaLocked(*w);
  place->origin = ClientOriginLocked(*w);
  place->client = RECT{0, 0, area.right - area.left, area.bottom - area.top};
  place->visible = place->client;
  for (const Window* a = w; a; a = a->parent ? FindLocked(a->parent) : nullptr) {
    if (!(a->style & WS_VISIBLE)) {
      place->visible = RECT{0, 0, 0, 0};
      break;
    }
    if (a == w)
      continue;
    const RECT ancestorArea = ClientAreaLocked(*a);
    const POINT ancestorOrigin = ClientOriginLocked(*a);
    const RECT inClient = {ancestorOrigin.x - place->origin.x, ancestorOrigin.y - place->origin.y,
                           ancestorOrigin.x - place->origin.x + (ancestorArea.right - ancestorArea.left),
                           ancestorOrigin.y - place->origin.y + (ancestorArea.bottom - ancestorArea.top)};
    if (!IntersectRects(place->visible, inClient, &place->visible))
      break;
  }
  return true;
}

HDC CreateWindowDC(const ClientPlace& place) {
  Dib* screen = ScreenDib();
  if (!screen)
    return nullptr;
  DeviceContext* dc = new (std::nothrow) DeviceContext();
  if (!dc)
    return nullptr;
  HDC memory = CreateCompatibleDC(nullptr);  // borrow the defaults of a fresh DC
  if (DeviceContext* defaults = Lookup<DeviceContext>(memory)) {
    dc->brush = defaults->brush;
    dc->pen = defaults->pen;
    dc->font = defaults->font;
  }
  DeleteDC(memory);
  dc->target = screen;
  dc->memory = false;
  dc->originX = place.origin.x;
  dc->originY = place.origin.y;
  dc->area = place.visible;
  return static_cast<HDC>(RegisterObject(dc));
}

}  // namespace

}  // namespace gdi

using namespace gdi;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  ClientPlace place;
  if (!window || !PlaceOf(window, &place)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT added = place.client;
  if (rect && !IntersectRects(*rect, place.client, &added))
    return TRUE;
  if (IsEmpty(added))
    return TRUE;
  bool post = false;
  {
    PaintTable& paints = Paints();
    std::lock_guard<std::mutex> lock(paints.lock);
    UpdateArea& area = paints.areas[window];
    post = IsEmpty(area.rect);
    area.rect = Union(area.rect, added);
    area.erase = area.erase || erase;
  }
  if (post)
    PostMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  PaintTable& paints = Paints();
  std::lock_guard<std::mutex> lock(paints.lock);
  auto found = paints.areas.find(window);
  if (found == paints.areas.end())
    return TRUE;
  // One rectangle cannot hold what remains of a partial validation; the area
  // only shrinks when a whole side is covered.
  RECT& area = found->second.rect;
  if (!rect || (rect->left <= area.left && rect->top <= area.top && rect->right >= area.right &&
                rect->bottom >= area.bottom)) {
    paints.areas.erase(found);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL) {
  PaintTable& paints = Paints();
  std::lock_guard<std::mutex> lock(paints.lock);
  auto found = paints.areas.find(window);
  const RECT area = found == paints.areas.end() ? RECT{0, 0, 0, 0} : found->second.rect;
  if (rect)
    *rect = area;
  return !IsEmpty(area);
}

BOOL UpdateWindow(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE))
    SendMessageW(window, WM_PAINT, 0, 0);
  return TRUE;
}

HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  ClientPlace place;
  if (!paint || !PlaceOf(window, &place)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  UpdateArea area;
  {
    PaintTable& paints = Paints();
    std::lock_guard<std::mutex> lock(paints.lock);
    auto found = paints.areas.find(window);
    if (found != paints.areas.end()) {
      area = found->second;
      paints.areas.erase(found);
    }
  }
  HDC hdc = CreateWindowDC(place);
  if (!hdc)
    return nullptr;
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  dc->hasClip = true;
  dc->clip = area.rect;
  *paint = PAINTSTRUCT{};
  paint->hdc = hdc;
  paint->rcPaint = area.rect;
  paint->fErase = area.erase ? TRUE : FALSE;
  if (area.erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0))
    paint->fErase = FALSE;
  return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint)
    return FALSE;
  DeleteDC(paint->hdc);
  return TRUE;
}

HDC GetDC(HWND window) {
  ClientPlace place;
  if (!window) {
    Dib* screen = ScreenDib();
    if (!screen)
      return nullptr;
    place.visible = place.client = RECT{0, 0, screen->Width(), screen->Height()};
  } else if (!PlaceOf(window, &place)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateWindowDC(place);
}

int ReleaseDC(HWND, HDC hdc) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  if (!dc || dc->memory)
    return 0;
  return DeleteDC(hdc);
}
