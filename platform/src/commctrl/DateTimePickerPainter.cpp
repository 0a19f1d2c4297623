// The date and time picker's drawing.

#include "commctrl/DateTimePickerPainter.h"

namespace platform::commctrl {

// Draws the picker in layers: background, check box, field texts, then the arrows, so later parts
// cover a field that runs under them. All positions come from the picker, which keeps the drawing
// in step with where OnPress looks for hits. The picker and the DC are only borrowed and must
// outlive the painter.
DateTimePickerPainter::DateTimePickerPainter(const DateTimePicker& picker, HDC hdc) : m_picker(picker), m_hdc(hdc) {}

void DateTimePickerPainter::Paint() {
  const DateTimePicker& picker = m_picker;
  HDC hdc = m_hdc;
  RECT client;
  GetClientRect(picker.Window(), &client);
  const bool enabled = IsWindowEnabled(picker.Window()) != FALSE;
  // Must cover the whole client area, because the picker's WM_ERASEBKGND handler draws nothing.
  user::FillColor(hdc, client, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  const COLORREF textColor = GetSysColor(enabled && !picker.IsNone() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  if (picker.ShowsCheckBox()) {
    RECT box = picker.CheckBoxRect();
    DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (picker.IsNone() ? 0 : DFCS_CHECKED));
  }
  const std::vector<DateTimePicker::Field> fields = picker.Fields();
  for (size_t index = 0; index < fields.size(); ++index) {
    const DateTimePicker::Field& field = fields[index];
    // Comparing the loop index with the selection works because Fields returns an entry for
    // literals too.
    const bool selected = picker.HasFocus() && !picker.IsNone() && static_cast<int>(index) == picker.SelectedField();
    if (selected)
      user::FillColor(hdc, field.rect, GetSysColor(COLOR_HIGHLIGHT));
    user::DrawTextColored(hdc, field.text, field.rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX,
                          selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor, picker.Font());
  }
  const COLORREF arrowColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  const RECT up = picker.UpArrowRect();
  const RECT down = picker.DownArrowRect();
  user::DrawButtonFace(hdc, up, false);
  user::DrawButtonFace(hdc, down, false);
  user::DrawArrow(hdc, up, user::Arrow::Up, arrowColor);
  user::DrawArrow(hdc, down, user::Arrow::Down, arrowColor);
}

}  // namespace platform::commctrl
