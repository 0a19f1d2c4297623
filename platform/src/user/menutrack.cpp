// Pop-up menus on the screen: TrackPopupMenuEx opens a pop-up window for
// the menu (and one for each sub-menu the user opens), runs a loop of its
// own that takes the keys and the stylus, and answers the chosen command.
//
// The pop-ups never take the activation or the focus; while one is open it
// has the capture, so a tap anywhere reaches the loop. Messages that are not
// input (paint, timers, sent and posted messages) are dispatched as usual.

#include "user/ControlSupport.h"
#include "user/MenuStore.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::user {

namespace {

// Open creates each pop-up window under this class name, so it must stay the one that
// RegisterMenuPopupClass registers with PopupProc.
constexpr WCHAR kPopupClass[] = u"MenuPopup";
constexpr int kMinimumWidth = 60;  // in density steps

// One open pop-up. items and boxes run in parallel, so an index found in one is used in the other.
// boxes count from the window's top left corner, screen from the screen's. The window holds a
// plain pointer to this struct, so a Level must keep its address while its window lives.
// highlighted is -1 when no item is marked.
struct Level {
  HMENU menu = nullptr;
  std::vector<MenuItem> items;
  std::vector<RECT> boxes;  // client coordinates
  HWND window = nullptr;
  RECT screen = {};
  int highlighted = -1;
  HWND owner = nullptr;
};

// Sizes in this file are given in density steps and multiplied here: at a density of 2, the
// minimum width of 60 becomes 120 pixels.
int Scaled(int pixels) {
  return pixels * Density();
}

int CheckArea() {
  return Scaled(16);
}

int ArrowArea() {
  return Scaled(12);
}

int FrameWidth() {
  return Density();
}

// "Label\tAccelerator"
void SplitLabel(const std::u16string& text, std::u16string* label, std::u16string* accelerator) {
  // Only the first tab divides the text: "Open\tCtrl+O" gives "Open" and "Ctrl+O". Without a tab
  // find answers npos, so substr takes the whole text as the label and the accelerator becomes
  // empty.
  size_t tab = text.find(u'\t');
  *label = text.substr(0, tab);
  *accelerator = tab == std::u16string::npos ? std::u16string() : text.substr(tab + 1);
}

int TextWidth(HDC hdc, const std::u16string& text) {
  RECT rect{0, 0, 0, 0};
  if (text.empty())
    return 0;
  // DT_CALCRECT makes DrawTextW fit the rectangle to the text instead of drawing it, so any device
  // context that has the right font selected will do.
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  return rect.right - rect.left;
}

// Answers the room an item needs, without the pop-up's frame. The device context must already have
// the interface font selected, as PaintItem draws with that font.
SIZE MeasureItem(HDC hdc, HWND owner, const MenuItem& item) {
  if (item.type & MFT_OWNERDRAW) {
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_MENU;
    measure.itemID = item.id;
    measure.itemData = item.data;
    // The owner fills in itemWidth and itemHeight during this send. If it leaves them alone they
    // stay zero and the item gets a box of no height.
    SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    return SIZE{static_cast<LONG>(measure.itemWidth), static_cast<LONG>(measure.itemHeight)};
  }
  if (item.IsSeparator())
    return SIZE{0, Scaled(7)};
  std::u16string label;
  std::u16string accelerator;
  SplitLabel(item.text, &label, &accelerator);
  // The check and arrow areas are counted for items that use neither, so that labels and arrows
  // line up down the menu. At density 1 a label 50 wide needs 16 + 50 + 12 + 4 = 82; an
  // accelerator 30 wide adds 12 + 30 and makes it 124.
  int width = CheckArea() + TextWidth(hdc, label) + ArrowArea() + Scaled(4);
  if (!accelerator.empty())
    width += Scaled(12) + TextWidth(hdc, accelerator);
  return SIZE{width, LineHeight(InterfaceFont()) + Scaled(6)};
}

// Lays the items out one under the other; answers the pop-up's size.
SIZE Layout(Level* level) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, InterfaceFont());
  int frame = FrameWidth();
  int width = Scaled(kMinimumWidth);
  std::vector<SIZE> sizes;
  // All items are measured before any box is made, because each box spans the final width, which
  // the widest item decides.
  for (const MenuItem& item : level->items) {
    sizes.push_back(MeasureItem(hdc, level->owner, item));
    width = std::max<int>(width, sizes.back().cx);
  }
  // The earlier font goes back in before the context is deleted, so the interface font is not left
  // selected in a context that is going away.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  // The frame is added on both sides and the result is held to the width of the screen. With a
  // frame of 1 and no item wider than 60, the pop-up is 62 wide and its boxes run from 1 to 61.
  width = std::min(width + 2 * frame, GetSystemMetrics(SM_CXSCREEN));
  int top = frame;
  level->boxes.clear();
  for (const SIZE& size : sizes) {
    // Each box starts where the one before ended, so there are no gaps between items for a tap to
    // fall into. A first separator 7 high takes 1 to 8, and the next item starts at 8.
    level->boxes.push_back(RECT{frame, top, width - frame, top + size.cy});
    top += size.cy;
  }
  return SIZE{width, std::min(top + frame, GetSystemMetrics(SM_CYSCREEN))};
}

// The comparisons are strict, so rectangles that only share an edge do not intersect. Place relies
// on this when it sets a menu right against the area to keep clear.
bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Finds the screen rectangle for a pop-up in three steps: align it to the point, push it onto the
// screen, then move it up or down off the excluded area. On a 240 by 320 screen, a 100 by 80 menu
// at (200, 300) is pushed to (140, 240); if the area from 294 down is excluded, it moves up to
// 214.
RECT Place(POINT at, SIZE size, UINT flags, const RECT* exclude) {
  int x = at.x;
  int y = at.y;
  if (flags & TPM_RIGHTALIGN)
    x -= size.cx;
  else if (flags & TPM_CENTERALIGN)
    x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN)
    y -= size.cy;
  else if (flags & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
  // pop-up larger than the screen thus starts at 0.
  x = std::clamp(x, 0, std::max(0, screenWidth - static_cast<int>(size.cx)));
  y = std::clamp(y, 0, std::max(0, screenHeight - static_cast<int>(size.cy)));
  RECT placed{x, y, x + size.cx, y + size.cy};
  if (exclude && Intersects(placed, *exclude)) {
    // Above the area kept clear, else below it.
    int above = exclude->top - size.cy;
    y = above >= 0 ? above : std::min<int>(exclude->bottom, screenHeight - size.cy);
    placed = RECT{x, y, x + size.cx, y + size.cy};
  }
  return placed;
}

// ---- Painting a pop-up ----

void PaintItem(HDC hdc, const Level& level, size_t index) {
  // index must be valid for both items and boxes, which holds once Layout has run over the same
  // items.
  const MenuItem& item = level.items[index];
  const RECT& box = level.boxes[index];
  bool highlighted = static_cast<int>(index) == level.highlighted;
  // Owner-drawn items are left entirely to the owner. The return comes before the highlight is
  // filled, so the owner has to show the selection itself from ODS_SELECTED.
  if (item.type & MFT_OWNERDRAW) {
    DRAWITEMSTRUCT draw = {};
    draw.CtlType = ODT_MENU;
    draw.itemID = item.id;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.itemState = (highlighted ? ODS_SELECTED : 0) | (item.IsEnabled() ? 0 : (ODS_GRAYED | ODS_DISABLED)) |
                     ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0);
    // For a menu, hwndItem carries the menu handle and not a window; owners tell the two apart by
    // CtlType.
    draw.hwndItem = reinterpret_cast<HWND>(level.menu);
    draw.hDC = hdc;
    draw.rcItem = box;
    draw.itemData = item.data;
    SendMessageW(level.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    return;
  }
  if (item.IsSeparator()) {
    int middle = (box.top + box.bottom) / 2;
    FillColor(hdc, RECT{box.left + Scaled(2), middle, box.right - Scaled(2), middle + Density()},
              GetSysColor(COLOR_BTNSHADOW));
    return;
  }
  if (highlighted)
    FillColor(hdc, box, GetSysColor(COLOR_HIGHLIGHT));
  // The disabled state is tested first, so a disabled item keeps its grey text even when the
  // highlight is behind it.
  COLORREF color = GetSysColor(!item.IsEnabled() ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
  if (item.state & MFS_CHECKED) {
    // The mark is a square that fits both the check column and the height of the item. At density
    // 1, an item 27 high gives min(16 - 4, 27 - 4) = 12, set 2 pixels in from the left of the box.
    int size = std::min<int>(CheckArea() - Scaled(4), box.bottom - box.top - Scaled(4));
    RECT mark{box.left + (CheckArea() - size) / 2, (box.top + box.bottom - size) / 2, 0, 0};
    mark.right = mark.left + size;
    mark.bottom = mark.top + size;
    if (item.type & MFT_RADIOCHECK)
      DrawRadioDot(hdc, mark, color);
    else
      DrawCheckMark(hdc, mark, color);
  }
  std::u16string label;
  std::u16string accelerator;
  SplitLabel(item.text, &label, &accelerator);
  // Label and accelerator share this rectangle, one drawn from the left and one from the right.
  // MeasureItem allowed for a gap between them.
  RECT text{box.left + CheckArea(), box.top, box.right - ArrowArea(), box.bottom};
  DrawTextColored(hdc, label, text, DT_LEFT | DT_SINGLELINE | DT_VCENTER, color, InterfaceFont());
  if (!accelerator.empty())
    DrawTextColored(hdc, accelerator, text, DT_RIGHT | DT_SINGLELINE | DT_VCENTER, color, InterfaceFont());
  if (item.subMenu)
    DrawArrow(hdc, RECT{box.right - ArrowArea(), box.top, box.right, box.bottom}, Arrow::Right, color);
}

// Draws the whole pop-up on each paint: background, then frame, then items. Because the background
// covers the full client area, PopupProc can answer WM_ERASEBKGND with 1 and leave nothing
// unpainted.
void PaintLevel(HWND window, const Level& level) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(window, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(window, &client);
  FillColor(hdc, client, GetSysColor(COLOR_MENU));
  FrameColor(hdc, client, GetSysColor(COLOR_WINDOWFRAME), FrameWidth());
  for (size_t i = 0; i < level.items.size(); ++i)
    PaintItem(hdc, level, i);
  EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // lpCreateParams is the Level that Open passed to CreateWindowExW. Storing it here makes it
      // available before the first paint, which Open asks for only after creation.
      SetStateOf(window, reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
      return 0;
    case WM_PAINT:
      if (const Level* level = StateOf<Level>(window))
        PaintLevel(window, *level);
      else
        ValidateRect(window, nullptr);
      return 0;
    case WM_ERASEBKGND: return 1;
    // A tap on the pop-up must not activate it, since the owner is to stay the active window while
    // the menu is open.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Clears the pointer to the Level, so that a later message to this window cannot reach a
    // struct that CloseLevels is about to free.
    case WM_DESTROY: SetStateOf(window, nullptr); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
}

// ---- Tracking ----

class Tracker {
 public:
  // The tracker keeps the open pop-ups as a stack, the first menu at index 0 and the deepest
  // sub-menu last. Open must succeed before Run is called. Keys act on the last level and the
  // stylus on the level under it; Choose and Cancel end the loop by setting m_done.
  Tracker(HWND owner, UINT flags) : m_owner(owner), m_flags(flags) {}
  // Closes what is still open on every way out of TrackPopupMenuEx, so no window outlives the
  // Level it points to.
  ~Tracker() { CloseLevels(0); }

  // Adds one pop-up to the stack and shows it. On failure it answers false and leaves the stack as
  // it was; the unique_ptr frees the unfinished Level. Used for the first menu and, through
  // OpenSubMenu, for the others.
  bool Open(HMENU menu, UINT itemPosition, POINT at, UINT flags, const RECT* exclude) {
    // Sent before the items are read, so that changes the owner makes to the menu in its handler,
    // such as greying or checking items, show up in this pop-up.
    SendMessageW(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(itemPosition, FALSE));
    std::unique_ptr<Level> level(new (std::nothrow) Level);
    if (!level || !MenuStore::Instance().Items(menu, &level->items))
      return false;
    level->menu = menu;
    level->owner = m_owner;
    SIZE size = Layout(level.get());
    if (m_levels.empty() && exclude) {
      m_keepClear = *exclude;
      m_hasKeepClear = true;
    }
    // Sub-menus keep clear of the area the first menu kept clear of (the
    // soft-key bar).
    if (!exclude && m_hasKeepClear)
      exclude = &m_keepClear;
    level->screen = Place(at, size, flags, exclude);
    // The window gets a raw pointer to the Level. Moving the unique_ptr into m_levels later does
    // not change the address, so the pointer stays good.
    level->window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, nullptr, WS_POPUP,
                                    level->screen.left, level->screen.top, size.cx, size.cy, m_owner, nullptr,
                                    nullptr, level.get());
    if (!level->window)
      return false;
    ShowWindow(level->window, SW_SHOWNOACTIVATE);
    InvalidateRect(level->window, nullptr, FALSE);
    m_levels.push_back(std::move(level));
    // The capture goes to the first pop-up even when a sub-menu was opened. That window stays
    // until tracking ends, so closing a sub-menu does not lose the capture.
    SetCapture(m_levels.front()->window);
    return true;
  }

  // Pumps the thread's messages until a command is chosen or the menu is cancelled, and answers
  // the command's id, or 0 when nothing was chosen.
  UINT Run() {
    MSG msg;
    while (!m_done) {
      // Zero means WM_QUIT, which this call has just taken out of the queue. It has to be posted
      // again or the program's main loop would never see it.
      if (!GetMessageW(&msg, nullptr, 0, 0)) {
        PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's loop
        break;
      }
      // A message that Handle consumed is not translated either, so a key used to move in the menu
      // leaves no WM_CHAR behind.
      if (!Handle(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // A dispatched message may have destroyed the pop-up, for instance along with its owner.
      // Without this test the loop would go on waiting with no menu on the screen.
      if (m_levels.empty() || !IsWindow(m_levels.front()->window))
        break;
    }
    return m_chosen;
  }

  void Cancel() {
    m_done = true;
    m_chosen = 0;
  }

  HWND FirstWindow() const { return m_levels.empty() ? nullptr : m_levels.front()->window; }

 private:
  // Answers true when the message was for the menu and must go no further. Input is consumed
  // whichever window it was addressed to; the rest is left for Run to dispatch.
  bool Handle(const MSG& msg) {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        Key(msg.wParam);
        return true;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_CHAR:
      case WM_SYSCHAR:
        // Nothing happens on releases and characters, but they are swallowed so that the window
        // with the focus does not get half of a key press.
        return true;
      case WM_HOTKEY:
        // The high word of lParam is the virtual key and the low word holds the modifiers. A key
        // that arrives as a hot key works like a normal key press, and its release is ignored.
        if (!(LOWORD(msg.lParam) & MOD_KEYUP))
          Key(HIWORD(msg.lParam));
        return true;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_LBUTTONUP:
      case WM_MOUSEMOVE:
        Stylus(msg);
        return true;
      case WM_CANCELMODE:
        // EndMenu posts WM_CANCELMODE to the first pop-up. The same message for any other window
        // is dispatched to it as usual.
        if (IsOurs(msg.hwnd)) {
          Cancel();
          return true;
        }
        return false;
      default:
        return false;
    }
  }

  bool IsOurs(HWND window) const {
    for (const auto& level : m_levels) {
      if (level->window == window)
        return true;
    }
    return false;
  }

  // Needs at least one open level. Run makes sure of that by leaving its loop when the stack is
  // empty.
  Level& Top() { return *m_levels.back(); }

  void Highlight(Level& level, int index) {
    // The stylus reports many moves over one item; stopping here saves a repaint for each of them.
    if (level.highlighted == index)
      return;
    level.highlighted = index;
    InvalidateRect(level.window, nullptr, FALSE);
  }

  // The next item that is not a separator, going around.
  int NextSelectable(const Level& level, int from, int step) const {
    int count = static_cast<int>(level.items.size());
    for (int i = 1; i <= count; ++i) {
      // Adding count * 2 keeps the sum from going negative before the remainder is taken. With 3
      // items, up from item 0 gives (0 - 1 + 6) % 3 = 2. With nothing highlighted, down gives (-1
      // + 1 + 6) % 3 = 0 and up starts from count, giving (3 - 1 + 6) % 3 = 2. Disabled items are
      // stopped at too.
      int index = ((from < 0 && step < 0 ? count : from) + step * i + count * 2) % count;
      if (!level.items[static_cast<size_t>(index)].IsSeparator())
        return index;
    }
    // Reached when the menu is empty or holds nothing but separators; Highlight then clears the
    // mark.
    return -1;
  }

  void OpenSubMenu(size_t levelIndex, int item) {
    // Deeper levels go first, so the new sub-menu lands at levelIndex + 1. The reference taken
    // next stays good while Open grows the vector, because the vector holds pointers and not the
    // levels themselves.
    CloseLevels(levelIndex + 1);
    Level& level = *m_levels[levelIndex];
    const MenuItem& chosen = level.items[static_cast<size_t>(item)];
    if (!chosen.subMenu || !chosen.IsEnabled())
      return;
    const RECT& box = level.boxes[static_cast<size_t>(item)];
    // The sub-menu starts one frame width inside its parent's right edge, so that the two frames
    // lie on top of each other.
    POINT at{level.screen.right - FrameWidth(), level.screen.top + box.top};
    Open(chosen.subMenu, static_cast<UINT>(item), at, TPM_LEFTALIGN | TPM_TOPALIGN, nullptr);
    // Open may have failed, and then the last level is still the parent, which must not be moved.
    if (m_levels.size() > levelIndex + 1) {
      Level& opened = Top();
      // Lying further left than asked means Place had to push it back onto the screen. On a 240
      // wide screen with a frame of 1, a parent from 100 to 200 asks for 199, but a sub-menu 90
      // wide ends up at 150. SideOfParent then gives 100 - 90 + 1 = 11.
      if (opened.screen.left < level.screen.right - FrameWidth()) {
        const int x = SideOfParent(level.screen, opened.screen.right - opened.screen.left);
        // The stored rectangle must move together with the window, because HitTest and the placing
        // of deeper sub-menus work from the rectangle.
        OffsetRect(&opened.screen, x - opened.screen.left, 0);
        SetWindowPos(opened.window, nullptr, opened.screen.left, opened.screen.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      CoverOlderLevels(levelIndex, &opened);
    }
  }

  // Where a sub-menu of width goes that has no room right of its parent:
  // left of the parent when it fits there; otherwise against the edge of
  // the screen on the side with more room, so that it covers as little of
  // its parent as it can.
  int SideOfParent(const RECT& parent, int width) const {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int left = static_cast<int>(parent.left) - width + FrameWidth();
    if (left >= 0)
      return left;
    const int roomLeft = parent.left;
    const int roomRight = screenWidth - parent.right;
    // With a parent from 50 to 180 on a 240 wide screen and a width of 100, the left side would
    // give -49. There is room for 60 on the right against 50 on the left, so the answer is 240 -
    // 100 = 140. Equal room goes to the left edge.
    return roomRight > roomLeft ? std::max(0, screenWidth - width) : 0;
  }

  // A sub-menu that lies partly over a menu older than its parent covers
  // that menu's edge, so that no sliver of it (its arrows) shows beside
  // the sub-menu; it moves as far as the screen lets it.
  void CoverOlderLevels(size_t parentIndex, Level* opened) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int shift = 0;
    for (size_t i = 0; i < parentIndex; ++i) {
      const RECT& older = m_levels[i]->screen;
      const RECT& placed = opened->screen;
      // Menus wholly above or below the sub-menu cannot show beside it.
      if (older.bottom <= placed.top || older.top >= placed.bottom)
        continue;
      // If the older menu spans 100 to 220 and the sub-menu 50 to 180 on a 240 wide screen, the
      // shift is min(40, 60) = 40 and the right edges meet at 220. The other branch does the same
      // for left edges, with a negative shift that stops at 0.
      if (older.left < placed.right && older.right > placed.right)
        shift = std::min<int>(older.right - placed.right, screenWidth - placed.right);
      else if (older.right > placed.left && older.left < placed.left)
        shift = -std::min<int>(placed.left - older.left, placed.left);
    }
    if (shift == 0)
      return;
    OffsetRect(&opened->screen, shift, 0);
    SetWindowPos(opened->window, nullptr, opened->screen.left, opened->screen.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // Closes from the deepest level down until from levels are left; 0 closes everything. Each
  // window is destroyed before its Level is freed, and a window that is already gone is skipped.
  void CloseLevels(size_t from) {
    while (m_levels.size() > from) {
      HWND window = m_levels.back()->window;
      if (GetCapture() == window)
        ReleaseCapture();
      if (IsWindow(window))
        DestroyWindow(window);
      m_levels.pop_back();
    }
  }

  // What a tap or the Return key does to an item: a sub-menu opens, and an enabled command ends
  // the loop with its id. Separators, disabled items and an index of -1 leave the menu open.
  void Choose(size_t levelIndex, int item) {
    if (item < 0)
      return;
    const MenuItem& chosen = m_levels[levelIndex]->items[static_cast<size_t>(item)];
    if (chosen.subMenu) {
      OpenSubMenu(levelIndex, item);
      // The sub-menu may not have opened, for example because the item is disabled. When it did,
      // its first selectable item is highlighted so that the keys can go on from there.
      if (m_levels.size() > levelIndex + 1)
        Highlight(Top(), NextSelectable(Top(), -1, 1));
      return;
    }
    if (chosen.IsSeparator() || !chosen.IsEnabled())
      return;
    m_chosen = chosen.id;
    m_done = true;
  }

  void CloseTopOrCancel() {
    if (m_levels.size() > 1)
      CloseLevels(m_levels.size() - 1);
    else
      Cancel();
  }

  // Keys act on the deepest open pop-up only. Left and Escape both step back one level, but on the
  // first menu Left does nothing while Escape cancels.
  void Key(WPARAM key) {
    Level& level = Top();
    size_t top = m_levels.size() - 1;
    switch (key) {
      case VK_UP: Highlight(level, NextSelectable(level, level.highlighted, -1)); break;
      case VK_DOWN: Highlight(level, NextSelectable(level, level.highlighted, 1)); break;
      case VK_RIGHT:
        if (level.highlighted >= 0 && level.items[static_cast<size_t>(level.highlighted)].subMenu)
          Choose(top, level.highlighted);
        break;
      case VK_LEFT:
        if (m_levels.size() > 1)
          CloseLevels(top);
        break;
      case VK_RETURN: Choose(top, level.highlighted); break;
      case VK_ESCAPE: CloseTopOrCancel(); break;
      // A soft key closes the whole menu at once, however many sub-menus are open.
      case VK_TSOFT1:
      case VK_TSOFT2: Cancel(); break;
      default: break;
    }
  }

  // The level and item under a screen point, from the topmost pop-up down.
  bool HitTest(POINT point, size_t* levelIndex, int* item) const {
    // Deeper levels are tried first because a sub-menu may cover part of its parent, and the tap
    // belongs to what is seen on top.
    for (size_t i = m_levels.size(); i-- > 0;) {
      const Level& level = *m_levels[i];
      if (!PtInRect(&level.screen, point))
        continue;
      *levelIndex = i;
      *item = -1;
      // The pop-ups are created without a system border, so subtracting the window's corner gives
      // the client coordinates the boxes use. A point on the painted frame hits the level but
      // leaves the item at -1.
      POINT inside{point.x - level.screen.left, point.y - level.screen.top};
      for (size_t each = 0; each < level.boxes.size(); ++each) {
        if (PtInRect(&level.boxes[each], inside))
          *item = static_cast<int>(each);
      }
      return true;
    }
    return false;
  }

  void Stylus(const MSG& msg) {
    // The coordinates are signed: under capture the stylus can be left of or above the window, and
    // reading them unsigned would turn -5 into 65531.
    POINT point{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
    if (msg.hwnd)
      ClientToScreen(msg.hwnd, &point);
    size_t levelIndex = 0;
    int item = -1;
    bool inside = HitTest(point, &levelIndex, &item);
    switch (msg.message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (!inside) {
          Cancel();  // a tap outside closes the menu and goes nowhere else
          return;
        }
        m_pressed = true;
        m_pressPoint = point;
        m_moved = false;
        // If a press on level 0 opens its sub-menu, this becomes 1. A release over level 1 then
        // fails 1 < 1 in Reaches and chooses nothing, unless the stylus has moved away in between.
        m_openedByPress = Point(levelIndex, item) ? levelIndex + 1 : kNoLevel;
        return;
      case WM_MOUSEMOVE:
        if (!m_pressed)
          return;
        // Once set this stays set until the next press, so a stylus that returns to the press
        // point still counts as moved.
        m_moved = m_moved || MovedAway(point);
        if (inside && Reaches(levelIndex))
          Point(levelIndex, item);
        return;
      case WM_LBUTTONUP:
        // A release counts only after a press that this loop saw. The release that belongs to the
        // tap which brought up the menu therefore chooses nothing.
        if (m_pressed && inside && item >= 0 && Reaches(levelIndex))
          Choose(levelIndex, item);
        m_pressed = false;
        m_openedByPress = kNoLevel;
        return;
      default:
        return;
    }
  }

  // A sub-menu the press opened may lie under the stylus (on a narrow
  // screen it covers its parent): it never takes the tap that opened it,
  // only a stylus that moved on after the press.
  bool Reaches(size_t levelIndex) const { return m_moved || levelIndex < m_openedByPress; }

  bool MovedAway(POINT point) const {
    // Half the double-click area on each side is taken as trembling of the hand; if that area is 4
    // wide, a move of 2 pixels is still a tap and 3 is not.
    return std::abs(point.x - m_pressPoint.x) > GetSystemMetrics(SM_CXDOUBLECLK) / 2 ||
           std::abs(point.y - m_pressPoint.y) > GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  }

  // The stylus is on an item: highlight it and show its sub-menu; true
  // when that opened a sub-menu.
  bool Point(size_t levelIndex, int item) {
    Level& level = *m_levels[levelIndex];
    // While the stylus stays on the item whose sub-menu is open, that sub-menu is kept. Otherwise
    // each move would close and reopen it.
    bool keepsChild = m_levels.size() > levelIndex + 1 && level.highlighted == item;
    if (!keepsChild)
      CloseLevels(levelIndex + 1);
    Highlight(level, item >= 0 && !level.items[static_cast<size_t>(item)].IsSeparator() ? item : -1);
    if (keepsChild || item < 0 || !level.items[static_cast<size_t>(item)].subMenu)
      return false;
    OpenSubMenu(levelIndex, item);
    return m_levels.size() > levelIndex + 1;
  }

  // The largest size_t, so every level index is below it and Reaches lets all levels through when
  // the press opened nothing.
  static constexpr size_t kNoLevel = static_cast<size_t>(-1);

  HWND m_owner;
  UINT m_flags;
  RECT m_keepClear = {};
  bool m_hasKeepClear = false;
  std::vector<std::unique_ptr<Level>> m_levels;
  bool m_done = false;
  bool m_pressed = false;
  POINT m_pressPoint = {};
  bool m_moved = false;              // the stylus left the press point
  size_t m_openedByPress = kNoLevel;  // the first level the press opened
  UINT m_chosen = 0;
};

// The one menu being tracked in the process, for EndMenu.
std::mutex g_activeMutex;
// Points at the Tracker on the stack of the running TrackPopupMenuEx and does not own it. It is
// read and written only under g_activeMutex.
Tracker* g_active = nullptr;

// Tests and sets under one lock, so that of two threads opening a menu at the same time only one
// gets through.
bool BecomeActive(Tracker* tracker) {
  std::lock_guard<std::mutex> lock(g_activeMutex);
  if (g_active)
    return false;
  g_active = tracker;
  return true;
}

void LeaveActive() {
  std::lock_guard<std::mutex> lock(g_activeMutex);
  g_active = nullptr;
}

}  // namespace

void RegisterMenuPopupClass() {
  RegisterSystemClass(kPopupClass, PopupProc);
}

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ TrackPopupMenuEx
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  EnsureSystemClasses();
  Tracker tracker(owner, flags);
  if (!BecomeActive(&tracker)) {
    SetLastError(ERROR_ACCESS_DENIED);  // one pop-up menu at a time
    return FALSE;
  }
  // rcExclude is read only when the caller's cbSize says that the structure reaches that far.
  const RECT* exclude = params && params->cbSize >= sizeof(TPMPARAMS) ? &params->rcExclude : nullptr;
  UINT chosen = 0;
  bool opened = tracker.Open(menu, 0, POINT{x, y}, flags, exclude);
  if (opened)
    chosen = tracker.Run();
  // This must come before the tracker goes out of scope, also when Open failed, or EndMenu would
  // use a destroyed object and no further menu could open.
  LeaveActive();
  if (!opened)
    return FALSE;
  // With TPM_RETURNCMD the result is the command itself, so 0 stands for a menu closed without a
  // choice, and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD)
    return static_cast<BOOL>(chosen);
  // The command is posted, not sent, so the owner handles it after this call has returned and the
  // pop-ups are gone.
  if (chosen && !(flags & TPM_NONOTIFY))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

// ------------------------------------------------------------ TrackPopupMenu
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// ------------------------------------------------------------ EndMenu
BOOL EndMenu() {
  std::lock_guard<std::mutex> lock(g_activeMutex);
  if (!g_active)
    return FALSE;
  // Posting leaves the closing to the loop in Run: the message wakes it and Handle cancels there,
  // so this works from another thread and from a handler the loop has dispatched to.
  if (HWND window = g_active->FirstWindow())
    PostMessageW(window, WM_CANCELMODE, 0, 0);
  return TRUE;
}
