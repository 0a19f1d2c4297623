// The date and time picker "SysDateTimePick32": a date or a time shown in
// the fields of a format picture (the locale's short or long date or time,
// or one set with DTM_SETFORMATW), one field selected at a time. Keys and
// the stylus step or type the selected field; every change stays within the
// calendar and the range set with DTM_SETRANGE and sends DTN_DATETIMECHANGE.
#pragma once

#include "commctrl/commctrl_private.h"
#include "text/DatePicture.h"

#include <vector>

namespace platform::commctrl {

class DateTimePicker {
 public:
  explicit DateTimePicker(HWND window);

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  ControlLifetime& Lifetime() { return m_lifetime; }

  // ---- What the painter reads ----
  struct Field {
    RECT rect;
    std::u16string text;
    bool editable;
  };
  HWND Window() const { return m_window; }
  HFONT Font() const { return user::FontOr(m_font); }
  bool HasFocus() const { return m_focused; }
  bool IsNone() const { return m_none; }
  bool ShowsCheckBox() const;
  int SelectedField() const { return m_selected; }
  std::vector<Field> Fields() const;
  // The fields' texts together.
  std::u16string ShownText() const;
  RECT CheckBoxRect() const;
  RECT UpArrowRect() const;
  RECT DownArrowRect() const;

 private:
  void SetFormat(LPCWSTR format);
  bool IsEditable(size_t token) const;
  int FirstEditable() const;
  // The next editable field in the direction, or the current one.
  int NeighbourField(int direction) const;
  // Steps the selected field by delta (wrapping within its values).
  void Step(int delta);
  void TypeDigit(int digit);
  // Takes a new time (kept within the range) and tells the parent when it
  // changed.
  void Change(SYSTEMTIME time);
  bool InRange(const SYSTEMTIME& time) const;
  SYSTEMTIME Clamp(SYSTEMTIME time) const;
  LRESULT SetTime(WPARAM flag, const SYSTEMTIME* time);
  LRESULT SetRange(WPARAM flags, const SYSTEMTIME* range);
  void OnKeyDown(WPARAM key);
  void OnPress(POINT point);
  LRESULT Paint();

  HWND m_window;
  ControlLifetime m_lifetime;
  SYSTEMTIME m_time = {};
  bool m_none = false;
  bool m_hasMin = false;
  bool m_hasMax = false;
  SYSTEMTIME m_min = {};
  SYSTEMTIME m_max = {};
  std::u16string m_customFormat;
  bool m_hasCustomFormat = false;
  std::vector<text::PictureToken> m_tokens;
  int m_selected = -1;  // token index
  int m_typedDigits = 0;
  int m_typedValue = 0;
  HFONT m_font = nullptr;
  bool m_focused = false;
};

}  // namespace platform::commctrl
