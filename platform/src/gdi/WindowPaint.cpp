// Device contexts of windows: BeginPaint / EndPaint, GetDC / GetWindowDC /
// ReleaseDC. A window's DC draws into the screen surface with its origin at
// the window's client area (or whole window), limited to the pieces of the
// screen where the window shows.
#include "gdi/DeviceContext.h"
#include "gdi/ScreenSurface.h"
#include "user/Painting.h"
#include "user/VisibleRegion.h"

namespace gdi {

namespace {

using platform::user::Pieces;
using platform::user::WindowPart;

// Opens and closes the DCs through which programs draw on the screen. PlaceOf takes a snapshot of
// a window's origin and visible pieces under the window state lock, and CreateSurfaceDC turns it
// into a DeviceContext on the screen's Dib. BeginPaint also takes the pending update and clips the
// DC to it before the window erases its background. EndPaint and ReleaseDC both finish in
// DeleteDC, which balances the NoteScreenDCOpened made at creation.
struct SurfacePlace {
  POINT origin = {};  // screen coordinates of the DC's (0, 0)
  Pieces pieces;      // screen coordinates
};

bool PlaceOf(HWND window, WindowPart part, SurfacePlace* place) {
  using namespace platform::user;
  std::lock_guard<std::mutex> lock(State().lock);
  const Window* found = FindLocked(window);
  if (!found)
    return false;
  if (part == WindowPart::Client) {
    place->origin = ClientOriginLocked(*found);
  } else {
    const RECT whole = WindowScreenRectLocked(*found);
    place->origin = POINT{whole.left, whole.top};
  }
  place->pieces = VisiblePiecesLocked(*found, part);
  return true;
}

HDC CreateSurfaceDC(const SurfacePlace& place) {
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
  // ReleaseDC tells screen DCs from memory DCs by this flag.
  dc->memory = false;
  dc->originX = place.origin.x;
  dc->originY = place.origin.y;
  dc->pieces = place.pieces;
  // The DC works in its own coordinates: with the origin at (100, 50), a piece {100, 50, 300, 200}
  // becomes {0, 0, 200, 150}.
  for (RECT& piece : dc->pieces)
    OffsetRect(&piece, -place.origin.x, -place.origin.y);
  dc->area = platform::user::BoundsOfPieces(dc->pieces);
  NoteScreenDCOpened();  // closed again by DeleteDC
  return static_cast<HDC>(RegisterObject(dc));
}

HDC OpenWindowDC(HWND window, WindowPart part) {
  SurfacePlace place;
  if (!window || !PlaceOf(window, part, &place)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return CreateSurfaceDC(place);
}

void TakeUpdate(HWND window, RECT* rect, bool* erase) {
  using namespace platform::user;
  std::lock_guard<std::mutex> lock(State().lock);
  *rect = RECT{0, 0, 0, 0};
  *erase = false;
  // If the window has gone meanwhile, the caller gets an empty rectangle and no erase.
  if (Window* found = FindLocked(window))
    TakeUpdateLocked(*found, rect, erase);
}

}  // namespace

HDC OpenWholeWindowDC(HWND window) { return OpenWindowDC(window, WindowPart::Whole); }

}  // namespace gdi

using namespace gdi;

// ---- BeginPaint ----
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  if (!paint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Opened before the update is taken, so a failure here leaves the update pending.
  HDC hdc = OpenWindowDC(window, WindowPart::Client);
  if (!hdc)
    return nullptr;
  RECT update;
  bool erase;
  TakeUpdate(window, &update, &erase);
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  // The clip must be in place before WM_ERASEBKGND is sent, since the handler draws through this
  // same DC.
  dc->hasClip = true;
  dc->clip = update;
  *paint = PAINTSTRUCT{};
  paint->hdc = hdc;
  paint->rcPaint = update;
  paint->fErase = erase ? TRUE : FALSE;
  // Sent with the state lock released, so the window procedure may call back into the window
  // functions. When it answers 0, fErase stays TRUE and the erasing is left to the painting code.
  if (erase && SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0))
    paint->fErase = FALSE;
  return hdc;
}

// ---- EndPaint ----
BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  if (!paint)
    return FALSE;
  // The update was already taken in BeginPaint, so only the DC is left to close.
  DeleteDC(paint->hdc);
  return TRUE;
}

// ---- GetDC ----
HDC GetDC(HWND window) {
  if (window)
    return OpenWindowDC(window, WindowPart::Client);
  Dib* screen = ScreenDib();
  if (!screen)
    return nullptr;
  // The default origin of (0, 0) makes DC and screen coordinates the same.
  SurfacePlace place;
  place.pieces.push_back(RECT{0, 0, screen->Width(), screen->Height()});
  return CreateSurfaceDC(place);
}

// ---- GetWindowDC ----
HDC GetWindowDC(HWND window) {
  return window ? OpenWindowDC(window, WindowPart::Whole) : GetDC(nullptr);
}

// ---- ReleaseDC ----
int ReleaseDC(HWND, HDC hdc) {
  DeviceContext* dc = Lookup<DeviceContext>(hdc);
  // A memory DC is refused with 0 and stays open.
  if (!dc || dc->memory)
    return 0;
  return DeleteDC(hdc);
}
