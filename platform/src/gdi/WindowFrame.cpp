// Window frames and the desktop.
#include "gdi/WindowFrame.h"

#include "gdi/DeviceContext.h"
#include "gdi/ScreenSurface.h"
#include "user/ControlSupport.h"
#include "user/ScrollBarLayout.h"
#include "user/user_private.h"

#include <string>

namespace gdi {

namespace {

// Paints window frames and fills bare stretches of the screen. DrawWindowFrame has ReadLook copy
// all that a frame depends on into a FrameLook under the window state lock, then paints from the
// copy with the lock released, because opening the DC takes the same lock. The painters share one
// rectangle that each of them shrinks, so the order of their calls decides where each part lands.
// FillScreenPieces uses no DC and writes rows straight into the screen's Dib.
struct FrameLook {
  DWORD style = 0;
  DWORD exStyle = 0;
  SIZE size = {};
  bool active = false;
  std::u16string title;
  // The scroll bars' bands (window coordinates, empty when not shown) and
  // states.
  RECT bands[2] = {};
  platform::user::ScrollBarState bars[2];
};

// False for an unknown window and also for one whose client area fills it completely, so a
// frameless window never gets a DC opened.
bool ReadLook(HWND window, FrameLook* look) {
  using namespace platform::user;
  std::lock_guard<std::mutex> lock(State().lock);
  const Window* found = FindLocked(window);
  if (!found)
    return false;
  const RECT client = ClientAreaLocked(*found);
  look->style = found->style;
  look->exStyle = found->exStyle;
  look->size = SIZE{found->rect.right - found->rect.left, found->rect.bottom - found->rect.top};
  // A child counts as active when its top-level window is the active one; while no window is
  // active, none does.
  look->active = State().active && State().active == TopLevelOfLocked(window);
  look->title = found->text;
  // SB_HORZ is 0 and SB_VERT is 1, so the bar constants index both arrays directly.
  for (int bar : {SB_HORZ, SB_VERT}) {
    ScrollBandLocked(*found, bar, &look->bands[bar]);
    look->bars[bar] = found->scrollBars[bar];
  }
  // Any gap between client area and window edge is a frame: in a 200 by 100 window, a client area
  // of {1, 1, 199, 99} has one, {0, 0, 200, 100} has none.
  return client.left > 0 || client.top > 0 || client.right < look->size.cx || client.bottom < look->size.cy;
}

void Fill(HDC dc, const RECT& rect, int colorIndex) { FillRect(dc, &rect, GetSysColorBrush(colorIndex)); }

// Paints the band of the given width just inside rect, then moves rect in.
void FillBand(HDC dc, RECT* rect, int width, int colorIndex) {
  const RECT r = *rect;
  Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, colorIndex);
  Fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, colorIndex);
  // The sides leave out the rows already filled: for {0, 0, 10, 10} and width 1 they run from y =
  // 1 to y = 9.
  Fill(dc, RECT{r.left, r.top + width, r.left + width, r.bottom - width}, colorIndex);
  Fill(dc, RECT{r.right - width, r.top + width, r.right, r.bottom - width}, colorIndex);
  InflateRect(rect, -width, -width);
}

// Top and left in one colour, bottom and right in another: a sunken line.
void SunkenBand(HDC dc, RECT* rect, int width, int topLeft, int bottomRight) {
  const RECT r = *rect;
  Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, topLeft);
  Fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, topLeft);
  // The bottom strip starts after the left one and the right strip below the top one, so the
  // bottom-left and top-right corners keep the top-left colour.
  Fill(dc, RECT{r.left + width, r.bottom - width, r.right, r.bottom}, bottomRight);
  Fill(dc, RECT{r.right - width, r.top + width, r.right, r.bottom}, bottomRight);
  InflateRect(rect, -width, -width);
}

// The caption's font: the system font's size at the screen's density, so
// that the title grows with the caption bar.
HFONT CaptionFont() {
  // Made once and kept for the whole process; callers select it but must not delete it.
  static HFONT s_font = [] {
    LOGFONTW logFont = {};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof logFont, &logFont);
    // The border thickness serves as the scale factor: with a border of 2, a height of 16 becomes
    // 32, and a negative height keeps its sign.
    logFont.lfHeight *= GetSystemMetrics(SM_CYBORDER);
    return CreateFontIndirectW(&logFont);
  }();
  return s_font;
}

// Takes the caption's height off the top of rect, so what is painted next starts below the bar.
void DrawCaption(HDC dc, RECT* rect, const FrameLook& look) {
  const int height = GetSystemMetrics(SM_CYCAPTION);
  RECT bar = {rect->left, rect->top, rect->right, rect->top + height};
  Fill(dc, bar, look.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(look.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT text = bar;
  InflateRect(&text, -2 * GetSystemMetrics(SM_CXEDGE), 0);
  HGDIOBJ previous = SelectObject(dc, CaptionFont());
  // DT_NOPREFIX shows an ampersand in a title as it is, and a title too long for the bar ends in
  // an ellipsis.
  DrawTextW(dc, look.title.c_str(), static_cast<int>(look.title.size()), &text,
            DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, previous);
  rect->top += height;
}

// A scroll bar: the track, an arrow button at each end, the thumb as a
// raised button; the arrows are grey while there is nothing to scroll.
void DrawScrollBar(HDC dc, const platform::user::ScrollBarLayout& layout) {
  using namespace platform::user;
  // The track goes first because the buttons and the thumb are painted over it.
  Fill(dc, layout.Band(), COLOR_SCROLLBAR);
  const COLORREF arrowColor = GetSysColor(layout.Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  DrawButtonFace(dc, layout.LessArrow(), false);
  DrawButtonFace(dc, layout.MoreArrow(), false);
  DrawArrow(dc, layout.LessArrow(), layout.Vertical() ? Arrow::Up : Arrow::Left, arrowColor);
  DrawArrow(dc, layout.MoreArrow(), layout.Vertical() ? Arrow::Down : Arrow::Right, arrowColor);
  if (layout.Enabled())
    DrawButtonFace(dc, layout.Thumb(), false);
}

// From the outside in, in the order the frame parts take their room.
void DrawFrameParts(HDC dc, const FrameLook& look) {
  RECT rect = {0, 0, look.size.cx, look.size.cy};
  const int border = GetSystemMetrics(SM_CXBORDER);
  const int dialogFrame = GetSystemMetrics(SM_CXDLGFRAME);
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be compared, and before
  // the single styles; a plain bit test would also match a window that has only one of them.
  if ((look.style & WS_CAPTION) == WS_CAPTION) {
    FillBand(dc, &rect, border, COLOR_WINDOWFRAME);
    DrawCaption(dc, &rect, look);
  } else if (look.style & WS_BORDER) {
    FillBand(dc, &rect, border, COLOR_WINDOWFRAME);
  } else if (look.style & WS_DLGFRAME) {
    // The outer line is painted over the face band from the saved rectangle, so rect moves in by
    // the dialog frame's width only. With a frame of 3 and a border of 1, one pixel of line and
    // two of face remain.
    RECT outer = rect;
    FillBand(dc, &rect, dialogFrame, COLOR_BTNFACE);
    FillBand(dc, &outer, border, COLOR_WINDOWFRAME);
  }
  if (look.exStyle & WS_EX_DLGMODALFRAME)
    FillBand(dc, &rect, dialogFrame, COLOR_BTNFACE);
  if (look.exStyle & WS_EX_CLIENTEDGE) {
    const int half = GetSystemMetrics(SM_CXEDGE) / 2;
    SunkenBand(dc, &rect, half, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    // The second ring takes the remainder, so an odd edge is still covered in full: 3 splits into
    // 1 and 2.
    SunkenBand(dc, &rect, GetSystemMetrics(SM_CXEDGE) - half, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (!IsRectEmpty(&look.bands[bar]))
      DrawScrollBar(dc, platform::user::ScrollBarLayout(look.bands[bar], bar == SB_VERT, look.bars[bar]));
  }
  // With both bars shown, neither covers the corner where they meet; its columns come from the
  // vertical band and its rows from the horizontal one.
  if (!IsRectEmpty(&look.bands[SB_HORZ]) && !IsRectEmpty(&look.bands[SB_VERT]))
    Fill(dc, RECT{look.bands[SB_VERT].left, look.bands[SB_HORZ].top, look.bands[SB_VERT].right, look.bands[SB_HORZ].bottom},
         COLOR_BTNFACE);
}

}  // namespace

void DrawWindowFrame(HWND window) {
  FrameLook look;
  if (!ReadLook(window, &look))
    return;
  HDC dc = OpenWholeWindowDC(window);
  // The window may have been destroyed since ReadLook let go of the lock, as opening the DC looks
  // it up afresh.
  if (!dc)
    return;
  DrawFrameParts(dc, look);
  ReleaseDC(window, dc);
}

void FillScreenPieces(const std::vector<RECT>& pieces, COLORREF color) {
  Dib* screen = ScreenDib();
  if (!screen || pieces.empty())
    return;
  NoteScreenDCOpened();
  {
    // The inner block ends this object's life before NoteScreenDrawn is called.
    ScreenDrawing drawing;
    for (const RECT& piece : pieces) {
      drawing.Note(piece);
      for (int y = piece.top; y < piece.bottom; ++y)
        screen->Ops().fillRow(*screen, piece.left, y, piece.right - piece.left, color);
    }
  }
  NoteScreenDrawn();
}

}  // namespace gdi
