/*
 * Measures text in a control's own font and adapts the text or the control to the other.
 * FitValueText shortens or breaks a value for a control whose size stays, while GrowTextRows takes
 * the new height of each visible control from FitTextHeight and then shifts what lies below. The
 * font is the one WM_GETFONT reports, so it has to be set before anything is measured. No state is
 * kept here between calls, but FitTextHeight can change a control's style.
 */
#include "foundation/TextFit.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kClassNameChars = 16;
constexpr int kTextChars = 512;
constexpr int kBoxBorders = 17;  // a check box's box and the gap beside it

enum class TextKind { None, Label, Check };

// Static controls count as labels only with the plain left, center or right type, so icons and
// bitmaps are left out. Push buttons and group boxes share the class name "Button" with check
// boxes and are told apart by the type bits.
TextKind KindOf(HWND control) {
  WCHAR className[kClassNameChars] = {};
  GetClassNameW(control, className, kClassNameChars);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  if (_wcsicmp(className, u"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT ? TextKind::Label : TextKind::None;
  }
  if (_wcsicmp(className, u"Button") != 0)
    return TextKind::None;
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return TextKind::Check;
    default:
      return TextKind::None;
  }
}

// The text's height wrapped at width, and the height of one of its lines.
void MeasureText(HWND control, const WCHAR* text, int length, int width, int* wrapped, int* oneLine) {
  HDC hdc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  // A fresh device context has the system font selected, which is also what null from WM_GETFONT
  // stands for, so in that case nothing needs selecting.
  HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
  RECT box{0, 0, width, 0};
  DrawTextW(hdc, text, length, &box, DT_CALCRECT | DT_WORDBREAK);
  *wrapped = box.bottom - box.top;
  *oneLine = OneLineHeight(hdc);
  if (previous)
    SelectObject(hdc, previous);
  ReleaseDC(control, hdc);
}

int OneLineWidth(HWND control, const WCHAR* text, int length) {
  HDC hdc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
  RECT box{0, 0, 0, 0};
  DrawTextW(hdc, text, length, &box, DT_CALCRECT | DT_SINGLELINE);
  if (previous)
    SelectObject(hdc, previous);
  ReleaseDC(control, hdc);
  return box.right - box.left;
}

bool IsSeparator(WCHAR c) {
  return c == u'\\' || c == u'/';
}

bool Fits(HWND control, const std::u16string& text, int width) {
  return TextWidth(control, text.c_str()) <= width;
}

// "\first\...\last": the path's first folder and as many of its last parts
// as fit; a path already cut at its front ("...\x") keeps only its last
// parts. When even the name alone does not fit, its middle goes too,
// keeping its start and its end (with the extension).
std::u16string ShortenPath(HWND control, const std::u16string& path, int width) {
  // The loop starts at 1 because a leading separator belongs to the first folder and is no place
  // to cut.
  std::vector<size_t> separators;
  for (size_t i = 1; i < path.size(); ++i) {
    if (IsSeparator(path[i]))
      separators.push_back(i);
  }
  const bool cutFront = path.compare(0, 3, u"...") == 0;
  const std::u16string head = cutFront || separators.empty() ? u"" : path.substr(0, separators.front());
  const size_t firstKept = cutFront ? 0 : 1;
  // Drops one more folder on each round. "\Card\Music\Rock\a.mp3" has separators at 5, 11 and 16
  // and the head "\Card", so the tries are "\Card\...\Rock\a.mp3" and "\Card\...\a.mp3"; after the
  // loop comes "...\a.mp3". With an empty head the "\" before the dots is taken off again.
  for (size_t i = firstKept; i < separators.size(); ++i) {
    const std::u16string shown = head + u"\\..." + path.substr(separators[i]);
    if (Fits(control, head.empty() ? shown.substr(1) : shown, width))
      return head.empty() ? shown.substr(1) : shown;
  }
  const std::u16string name = separators.empty() ? path : path.substr(separators.back() + 1);
  const std::u16string prefix = separators.empty() ? u"" : u"...\\";
  if (Fits(control, prefix + name, width))
    return prefix + name;
  // kept is how many characters of the name survive. For "recording.mp3" and kept 9, 4 come from
  // the front and 5 from the back: "reco...g.mp3". An odd count favours the back, where the
  // extension is. When even 2 characters do not fit, the whole name is returned.
  for (size_t kept = name.empty() ? 0 : name.size() - 1; kept > 1; --kept) {
    const size_t front = kept / 2;
    const size_t back = kept - front;
    const std::u16string shown = prefix + name.substr(0, front) + u"..." + name.substr(name.size() - back);
    if (Fits(control, shown, width))
      return shown;
  }
  return prefix + name;
}

// "main (detail)" without " (detail)"; text itself when it has none.
std::u16string WithoutDetail(const std::u16string& text) {
  // The last bracket is the one taken: "A (b) (c)" becomes "A (b)".
  const size_t open = text.rfind(u" (");
  return open != std::u16string::npos && !text.empty() && text.back() == u')' ? text.substr(0, open) : text;
}

// The time (the word with ':') on a line below the date.
std::u16string TimeOnItsOwnLine(const std::u16string& text) {
  const size_t colon = text.find(u':');
  // The last blank before the first colon is the break, so in "1/2/2020 2:05 PM" the "PM" stays
  // with the time. Text without a colon, or without a blank before it, is returned unchanged.
  const size_t space = colon == std::u16string::npos ? colon : text.rfind(u' ', colon);
  if (space == std::u16string::npos)
    return text;
  std::u16string shown = text;
  shown[space] = u'\n';
  return shown;
}

// A control's place before anything moves, with what the layout will add to its height (growth)
// and to its top (shift).
struct Placed {
  HWND control;
  RECT box;  // in the dialog's client area
  int growth;
  int shift;
};

}  // namespace

int OneLineHeight(HDC dc) {
  RECT line{0, 0, 0, 0};
  DrawTextW(dc, u"Ay", 2, &line, DT_CALCRECT | DT_SINGLELINE);
  return line.bottom - line.top;
}

int TextWidth(HWND control, const WCHAR* text) {
  const int length = static_cast<int>(wcslen(text));
  // The box's room scales with the border width: 17 pixels at a border of 1, 34 at a border of 2.
  const int box = KindOf(control) == TextKind::Check ? kBoxBorders * GetSystemMetrics(SM_CXBORDER) : 0;
  return (length ? OneLineWidth(control, text, length) : 0) + box;
}

void FitValueText(HWND control, const WCHAR* text, ValueShape shape, WCHAR* out, int outChars) {
  if (outChars <= 0)
    return;
  RECT client;
  GetClientRect(control, &client);
  const std::u16string whole(text);
  std::u16string shown = whole;
  // A client area starts at 0, so its right edge is its width. A value that does not match the
  // pattern of its shape comes out whole and is left to wrap.
  if (!Fits(control, whole, client.right)) {
    switch (shape) {
      case ValueShape::Path:
        shown = ShortenPath(control, whole, client.right);
        break;
      case ValueShape::Detail:
        shown = WithoutDetail(whole);
        break;
      case ValueShape::DateTime:
        shown = TimeOnItsOwnLine(whole);
        break;
      case ValueShape::Plain:
        break;
    }
  }
  // One character is kept back for the terminator; longer text is cut at the end.
  const size_t length = std::min(shown.size(), static_cast<size_t>(outChars - 1));
  std::copy(shown.begin(), shown.begin() + length, out);
  out[length] = 0;
}

bool WordsFitWidth(HWND control, const WCHAR* text) {
  const int length = static_cast<int>(wcslen(text));
  if (length == 0)
    return true;
  RECT client;
  GetClientRect(control, &client);
  HDC hdc = GetDC(control);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
  RECT box{0, 0, client.right, 0};
  // DT_WORDBREAK does not break inside a word. When a single word is too wide, DT_CALCRECT widens
  // the box beyond client.right, and that widening is what the result tests.
  DrawTextW(hdc, text, length, &box, DT_CALCRECT | DT_WORDBREAK);
  if (previous)
    SelectObject(hdc, previous);
  ReleaseDC(control, hdc);
  return box.right <= client.right;
}

int ScrollBarWidth(HWND window) {
  // The system sets and clears WS_VSCROLL as the bar is shown and hidden, so the answer holds only
  // for the moment of the call.
  return (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

void MoveControlsBelow(HWND dialog, int y, int dy) {
  if (dy == 0)
    return;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box;
    GetWindowRect(child, &box);
    // GetWindowRect gives screen coordinates, while SetWindowPos wants a child's place in its
    // parent's client area; both corners are converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
    if (box.top >= y)
      SetWindowPos(child, nullptr, box.left, box.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void GrowTextRows(HWND dialog) {
  std::vector<Placed> placed;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    Placed item{child, {}, 0, 0};
    GetWindowRect(child, &item.box);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item.box), 2);
    const int height = item.box.bottom - item.box.top;
    // The control's own style bit is tested, which also works before the dialog itself is shown. A
    // hidden control does not grow, but it stays in the list and moves with its row.
    if (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE)
      item.growth = FitTextHeight(child, item.box.right - item.box.left, height) - height;
    placed.push_back(item);
  }
  // Sorted by top, so a control's shift is final before the controls below it read it.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.box.top < b.box.top; });
  // A control goes down by the most that any grown control above it (and
  // everything that pushed that one) adds.
  for (size_t i = 0; i < placed.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      // The original boxes are compared, so controls side by side do not push each other. If a
      // label at 10 to 30 grows by 15, a control at 35 to 55 shifts by 15; if that one grows by
      // 10, a control at 60 shifts by 15 + 10 = 25.
      if (placed[j].box.bottom <= placed[i].box.top)
        placed[i].shift = std::max(placed[i].shift, placed[j].shift + placed[j].growth);
    }
  }
  for (const Placed& item : placed) {
    if (item.shift == 0 && item.growth == 0)
      continue;
    SetWindowPos(item.control, nullptr, item.box.left, item.box.top + item.shift, item.box.right - item.box.left,
                 item.box.bottom - item.box.top + item.growth, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int FitTextHeight(HWND control, int width, int height) {
  const TextKind kind = control ? KindOf(control) : TextKind::None;
  if (kind == TextKind::None)
    return height;
  WCHAR text[kTextChars] = {};
  const int length = GetWindowTextW(control, text, kTextChars);
  if (length <= 0)
    return height;
  const int room = kind == TextKind::Check ? width - kBoxBorders * GetSystemMetrics(SM_CXBORDER) : width;
  int wrapped = 0;
  int oneLine = 0;
  // A width of at least 1 keeps the measuring box valid when the control is narrower than its
  // check box.
  MeasureText(control, text, length, std::max(room, 1), &wrapped, &oneLine);
  if (kind == TextKind::Check && wrapped > oneLine) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    // Without BS_MULTILINE the button would draw its text on a single line, however high it
    // became.
    if (!(style & BS_MULTILINE))
      SetWindowLongW(control, GWL_STYLE, style | BS_MULTILINE);
  }
  if (wrapped <= height || oneLine <= 0)
    return height;
  // The lines beyond those the control was made for are added to it, so
  // the room it keeps around its text stays.
  const int linesItHolds = std::max(1, height / oneLine);
  // With a height of 20 and lines of 13, the control holds 1 line; text wrapped to 3 lines (39)
  // gives 20 + 39 - 13 = 46, which keeps the 7 pixels of spare room. The maximum guarantees that
  // the wrapped text fits.
  return std::max(wrapped, height + wrapped - linesItHolds * oneLine);
}
