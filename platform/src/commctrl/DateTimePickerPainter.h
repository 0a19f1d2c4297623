// Draws a date and time picker from its state: the check box of
// DTS_SHOWNONE, the fields with the selected one highlighted while the
// picker has the focus, and the arrows that step it.
#pragma once

#include "commctrl/DateTimePicker.h"

namespace platform::commctrl {

class DateTimePickerPainter {
 public:
  DateTimePickerPainter(const DateTimePicker& picker, HDC hdc);
  void Paint();

 private:
  const DateTimePicker& m_picker;
  HDC m_hdc;
};

}  // namespace platform::commctrl
