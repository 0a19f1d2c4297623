#include "foundation/TextFit.h"

#include <algorithm>

namespace {

constexpr int kClassNameChars = 16;
constexpr int kTextChars = 512;
constexpr int kBoxBorders = 17;  // a check box's box and the gap beside it

enum class TextKind { None, Label, Check };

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
  HGDIOBJ previous = font ? SelectObject(hdc, font) : nullptr;
  RECT box{0, 0, width, 0};
  DrawTextW(hdc, text, length, &box, DT_CALCRECT | DT_WORDBREAK);
  *wrapped = box.bottom - box.top;
  RECT line{0, 0, width, 0};
  DrawTextW(hdc, u"Ay", 2, &line, DT_CALCRECT | DT_SINGLELINE);
  *oneLine = line.bottom - line.top;
  if (previous)
    SelectObject(hdc, previous);
  ReleaseDC(control, hdc);
}

}  // namespace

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
  MeasureText(control, text, length, std::max(room, 1), &wrapped, &oneLine);
  if (kind == TextKind::Check && wrapped > oneLine) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (!(style & BS_MULTILINE))
      SetWindowLongW(control, GWL_STYLE, style | BS_MULTILINE);
  }
  if (wrapped <= height || oneLine <= 0)
    return height;
  // The lines beyond those the control was made for are added to it, so
  // the room it keeps around its text stays.
  const int linesItHolds = std::max(1, height / oneLine);
  return std::max(wrapped, height + wrapped - linesItHolds * oneLine);
}
