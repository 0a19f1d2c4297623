// The date and time picker's state and messages.

#include "commctrl/DateTimePicker.h"

#include "commctrl/DateTimePickerPainter.h"

#include <algorithm>

namespace platform::commctrl {

namespace {

using text::PictureField;

// Turns window messages into changes of one stored time, shown through the tokens of a parsed
// format picture. Keys, digits and presses act on the token at m_selected and pass through Change,
// which corrects the day, applies the range and notifies the parent. DTM_SETSYSTEMTIME and
// DTM_SETRANGE store their values without that notification. The layout is computed afresh from
// the tokens, font and time whenever painting or a press needs it.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 9999;

// Packs the parts into one number that orders times; it is no count of elapsed time. Each
// multiplier exceeds the largest value of the part added next, so a later date cannot compare
// lower. Counting down to the day, 31 January 2024 gives 842047 and 1 February gives 842049,
// though they are one day apart. The day of the week is left out.
long long Key(const SYSTEMTIME& time) {
  return ((((((static_cast<long long>(time.wYear) * 13 + time.wMonth) * 32 + time.wDay) * 24 + time.wHour) * 60 +
            time.wMinute) *
               60 +
           time.wSecond) *
          1000) +
         time.wMilliseconds;
}

bool IsValid(const SYSTEMTIME& time) {
  return text::IsValidDate(time) && time.wYear <= kLastYear && text::IsValidTimeOfDay(time);
}

void SetDayOfWeek(SYSTEMTIME* time) {
  time->wDayOfWeek = static_cast<WORD>(text::DayOfWeek(time->wYear, time->wMonth, time->wDay));
}

// The second span keeps the remainder from going negative: for 0 in 1 to 12, -1 % 12 is -1, plus
// 12 is 11, and the result is 12.
int Wrap(int value, int low, int high) {
  const int span = high - low + 1;
  return low + ((value - low) % span + span) % span;
}

// How many digits a field takes when typed.
int DigitsOf(PictureField field) {
  return field == PictureField::Year ? 4 : 2;
}

}  // namespace

// Milliseconds are cleared because no field edits them. The window must already exist, since
// SetFormat reads its style.
DateTimePicker::DateTimePicker(HWND window) : m_window(window) {
  GetLocalTime(&m_time);
  m_time.wMilliseconds = 0;
  SetFormat(nullptr);
}

bool DateTimePicker::ShowsCheckBox() const {
  return (GetWindowLongW(m_window, GWL_STYLE) & DTS_SHOWNONE) != 0;
}

// Null goes back to the locale's picture chosen by the window style. The selection and typed
// digits start over because they refer to tokens of the old picture.
void DateTimePicker::SetFormat(LPCWSTR format) {
  m_hasCustomFormat = format != nullptr;
  m_customFormat = format ? AnsweredText(format, nullptr, kMaxItemText + 1) : std::u16string();
  const text::LocaleData& locale = text::DeviceLocale();
  std::u16string picture = m_customFormat;
  if (!m_hasCustomFormat) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(m_window, GWL_STYLE));
    // The century style shares bits with the long date and time styles, so it is compared whole
    // and tested first. The time test leaves out DTS_UPDOWN, which a date picker may carry too.
    if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT)
      picture = locale.shortDate;
    else if (style & (DTS_TIMEFORMAT & ~DTS_UPDOWN))
      picture = locale.timeFormat;
    else if (style & DTS_LONGDATEFORMAT)
      picture = locale.longDate;
    else
      picture = locale.shortDate;
  }
  m_tokens = text::ParsePicture(picture, text::kDateFields | text::kTimeFields);
  m_selected = FirstEditable();
  m_typedDigits = 0;
  InvalidateRect(m_window, nullptr, TRUE);
}

bool DateTimePicker::IsEditable(size_t token) const {
  if (token >= m_tokens.size())
    return false;
  switch (m_tokens[token].field) {
    case PictureField::Literal:
    case PictureField::DayName:
    case PictureField::Era: return false;
    default: return true;
  }
}

// The -1 for a picture without editable fields is what makes Step and TypeDigit do nothing.
int DateTimePicker::FirstEditable() const {
  for (size_t token = 0; token < m_tokens.size(); ++token) {
    if (IsEditable(token))
      return static_cast<int>(token);
  }
  return -1;
}

// Literals and day names are skipped, and the selection stays put at either end instead of
// wrapping round.
int DateTimePicker::NeighbourField(int direction) const {
  for (int token = m_selected + direction; token >= 0 && token < static_cast<int>(m_tokens.size());
       token += direction) {
    if (IsEditable(static_cast<size_t>(token)))
      return token;
  }
  return m_selected;
}

bool DateTimePicker::InRange(const SYSTEMTIME& time) const {
  return (!m_hasMin || Key(time) >= Key(m_min)) && (!m_hasMax || Key(time) <= Key(m_max));
}

// Both bounds are inclusive. The upper one is applied last, so it decides if the two should cross.
SYSTEMTIME DateTimePicker::Clamp(SYSTEMTIME time) const {
  if (m_hasMin && Key(time) < Key(m_min))
    time = m_min;
  if (m_hasMax && Key(time) > Key(m_max))
    time = m_max;
  return time;
}

void DateTimePicker::Change(SYSTEMTIME time) {
  // The day is cut first so that Clamp and SetDayOfWeek see a real date: 31 January stepped to
  // February 2023 becomes the 28th.
  time.wDay = static_cast<WORD>(std::min<int>(time.wDay, text::DaysInMonth(time.wYear, time.wMonth)));
  time = Clamp(time);
  SetDayOfWeek(&time);
  // Leaving the none state counts as a change even when the time itself is equal, so this must be
  // read before m_none is cleared.
  const bool changed = Key(time) != Key(m_time) || m_none;
  m_time = time;
  m_none = false;
  InvalidateRect(m_window, nullptr, TRUE);
  if (!changed)
    return;
  NMDATETIMECHANGE notice = {};
  notice.dwFlags = GDT_VALID;
  notice.st = m_time;
  // Sent after the new state is stored, so a parent that asks for the time while handling the
  // notice gets the new one.
  SendNotify(m_window, DTN_DATETIMECHANGE, &notice.nmhdr);
}

// Fields do not carry into each other: minute 59 stepped up becomes 0 and the hour stays. The year
// stops at its limits instead of wrapping, and the marker flips by twelve hours whatever the sign
// of delta.
void DateTimePicker::Step(int delta) {
  if (m_selected < 0 || m_none)
    return;
  m_typedDigits = 0;
  SYSTEMTIME time = m_time;
  switch (m_tokens[static_cast<size_t>(m_selected)].field) {
    case PictureField::Day: time.wDay = static_cast<WORD>(Wrap(time.wDay + delta, 1, text::DaysInMonth(time.wYear, time.wMonth))); break;
    case PictureField::Month:
    case PictureField::MonthName: time.wMonth = static_cast<WORD>(Wrap(time.wMonth + delta, 1, 12)); break;
    case PictureField::Year: time.wYear = static_cast<WORD>(std::clamp(time.wYear + delta, kFirstYear, kLastYear)); break;
    case PictureField::Hour12:
    case PictureField::Hour24: time.wHour = static_cast<WORD>(Wrap(time.wHour + delta, 0, 23)); break;
    case PictureField::Minute: time.wMinute = static_cast<WORD>(Wrap(time.wMinute + delta, 0, 59)); break;
    case PictureField::Second: time.wSecond = static_cast<WORD>(Wrap(time.wSecond + delta, 0, 59)); break;
    case PictureField::Marker: time.wHour = static_cast<WORD>((time.wHour + 12) % 24); break;
    default: return;
  }
  Change(time);
}

// Each digit extends the number typed so far, which is applied as soon as it fits the field. In a
// 24-hour field, 2 sets hour 2; a following 5 makes 25, which is ignored, and the next digit
// starts afresh. Typing the year 2024 changes nothing until the fourth digit, since 2, 20 and 202
// lie below kFirstYear.
void DateTimePicker::TypeDigit(int digit) {
  if (m_selected < 0 || m_none)
    return;
  const PictureField field = m_tokens[static_cast<size_t>(m_selected)].field;
  if (field == PictureField::Marker || field == PictureField::MonthName)
    return;
  m_typedValue = m_typedDigits == 0 ? digit : m_typedValue * 10 + digit;
  ++m_typedDigits;
  SYSTEMTIME time = m_time;
  int value = m_typedValue;
  bool fits = true;
  switch (field) {
    case PictureField::Day: fits = value >= 1 && value <= text::DaysInMonth(time.wYear, time.wMonth); time.wDay = static_cast<WORD>(value); break;
    case PictureField::Month: fits = value >= 1 && value <= 12; time.wMonth = static_cast<WORD>(value); break;
    case PictureField::Year: fits = value >= kFirstYear && value <= kLastYear; time.wYear = static_cast<WORD>(value); break;
    case PictureField::Hour12:
      fits = value >= 1 && value <= 12;
      // Keeps the half of the day: at 15:00 typing 4 gives 16. The remainder turns 12 into 0, so
      // 12 means midnight before noon and 12 after it.
      time.wHour = static_cast<WORD>(value % 12 + (time.wHour >= 12 ? 12 : 0));
      break;
    case PictureField::Hour24: fits = value <= 23; time.wHour = static_cast<WORD>(value); break;
    case PictureField::Minute: fits = value <= 59; time.wMinute = static_cast<WORD>(value); break;
    case PictureField::Second: fits = value <= 59; time.wSecond = static_cast<WORD>(value); break;
    default: return;
  }
  if (m_typedDigits >= DigitsOf(field))
    m_typedDigits = 0;  // the next digit starts the field again
  // A new month or year keeps the day within its month (Change).
  if (fits)
    Change(time);
}

// A time outside the range is refused here, whereas Change would clamp it. Setting none leaves
// m_time alone, so the old time can come back later.
LRESULT DateTimePicker::SetTime(WPARAM flag, const SYSTEMTIME* time) {
  if (flag == GDT_NONE) {
    if (!ShowsCheckBox())
      return FALSE;
    m_none = true;
    InvalidateRect(m_window, nullptr, TRUE);
    return TRUE;
  }
  if (flag != GDT_VALID || !time || !IsValid(*time) || !InRange(*time))
    return FALSE;
  m_time = *time;
  SetDayOfWeek(&m_time);
  m_none = false;
  m_typedDigits = 0;
  InvalidateRect(m_window, nullptr, TRUE);
  return TRUE;
}

LRESULT DateTimePicker::SetRange(WPARAM flags, const SYSTEMTIME* range) {
  if (!range)
    return FALSE;
  // Both bounds are checked before either is stored, so a refused call leaves the old range whole.
  // A bound whose flag is missing is removed below.
  if (((flags & GDTR_MIN) && !IsValid(range[0])) || ((flags & GDTR_MAX) && !IsValid(range[1])))
    return FALSE;
  m_hasMin = (flags & GDTR_MIN) != 0;
  m_hasMax = (flags & GDTR_MAX) != 0;
  if (m_hasMin)
    m_min = range[0];
  if (m_hasMax)
    m_max = range[1];
  m_time = Clamp(m_time);
  InvalidateRect(m_window, nullptr, TRUE);
  return TRUE;
}

// ---- Geometry ----

RECT DateTimePicker::CheckBoxRect() const {
  RECT client;
  GetClientRect(m_window, &client);
  // PtInRect finds no point in an empty rectangle, so OnPress needs no check of the style.
  if (!ShowsCheckBox())
    return RECT{0, 0, 0, 0};
  const int side = std::min<int>(GetSystemMetrics(SM_CXSMICON), client.bottom);
  const int margin = GetSystemMetrics(SM_CXEDGE);
  const int top = (client.bottom - side) / 2;
  return RECT{margin, top, margin + side, top + side};
}

RECT DateTimePicker::UpArrowRect() const {
  RECT client;
  GetClientRect(m_window, &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // Both arrows divide the height at the same value, so an odd height leaves no gap: 21 gives 0 to
  // 10 and 10 to 21.
  return RECT{client.right - width, 0, client.right, client.bottom / 2};
}

RECT DateTimePicker::DownArrowRect() const {
  RECT client;
  GetClientRect(m_window, &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{client.right - width, client.bottom / 2, client.right, client.bottom};
}

// There is one entry for each token, literals included, so an index here is also a token index.
// OnPress stores it in m_selected and the painter compares it with SelectedField.
std::vector<DateTimePicker::Field> DateTimePicker::Fields() const {
  RECT client;
  GetClientRect(m_window, &client);
  const int margin = GetSystemMetrics(SM_CXEDGE);
  int x = margin + (ShowsCheckBox() ? CheckBoxRect().right : 0);
  const text::LocaleData& locale = text::DeviceLocale();
  std::vector<Field> fields;
  for (size_t token = 0; token < m_tokens.size(); ++token) {
    std::u16string text = text::FormatToken(m_tokens[token], m_time, locale);
    const int width = TextWidth(m_font, text);
    fields.push_back(Field{RECT{x, 0, x + width, client.bottom}, std::move(text), IsEditable(token)});
    x += width;
  }
  return fields;
}

std::u16string DateTimePicker::ShownText() const {
  const text::LocaleData& locale = text::DeviceLocale();
  std::u16string shown;
  for (const text::PictureToken& token : m_tokens)
    shown += text::FormatToken(token, m_time, locale);
  return shown;
}

// ---- Input ----

void DateTimePicker::OnKeyDown(WPARAM key) {
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      m_selected = NeighbourField(key == VK_LEFT ? -1 : 1);
      m_typedDigits = 0;
      InvalidateRect(m_window, nullptr, TRUE);
      return;
    case VK_UP: Step(1); return;
    case VK_DOWN: Step(-1); return;
    case VK_SPACE:
      if (ShowsCheckBox()) {
        // m_none is still set when Change runs, so the return of the kept time is reported to the
        // parent.
        if (m_none)
          Change(m_time);
        else
          SetTime(GDT_NONE, nullptr);
      }
      return;
    default: return;
  }
}

void DateTimePicker::OnPress(POINT point) {
  // Gaining the focus drops half-typed digits through WM_SETFOCUS, before the press is acted on.
  if (GetFocus() != m_window)
    SetFocus(m_window);
  const RECT up = UpArrowRect();
  const RECT down = DownArrowRect();
  const RECT box = CheckBoxRect();
  if (PtInRect(&up, point)) {
    Step(1);
  } else if (PtInRect(&down, point)) {
    Step(-1);
  } else if (PtInRect(&box, point)) {
    OnKeyDown(VK_SPACE);
  } else {
    const std::vector<Field> fields = Fields();
    for (size_t index = 0; index < fields.size(); ++index) {
      // The right edge is excluded because it is the left edge of the next field. The height needs
      // no test, as fields fill the client area from top to bottom.
      if (fields[index].editable && point.x >= fields[index].rect.left && point.x < fields[index].rect.right) {
        m_selected = static_cast<int>(index);
        m_typedDigits = 0;
        InvalidateRect(m_window, nullptr, TRUE);
        break;
      }
    }
  }
}

LRESULT DateTimePicker::Paint() {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(m_window, &paint);
  if (hdc)
    DateTimePickerPainter(*this, hdc).Paint();
  EndPaint(m_window, &paint);
  return 0;
}

LRESULT DateTimePicker::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: SetFormat(nullptr); return 0;
    case WM_DESTROY: m_lifetime.MarkDestroyed(); return 0;
    case DTM_GETSYSTEMTIME: {
      SYSTEMTIME* time = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!time)
        return GDT_ERROR;
      // The caller's structure stays untouched when no time is set; the return value alone tells.
      if (m_none)
        return GDT_NONE;
      *time = m_time;
      return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME: return SetTime(wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
    case DTM_GETRANGE: {
      SYSTEMTIME* range = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (!range)
        return 0;
      // A missing bound is handed out as zeros, and the returned flags say which of the two count.
      range[0] = m_hasMin ? m_min : SYSTEMTIME{};
      range[1] = m_hasMax ? m_max : SYSTEMTIME{};
      return (m_hasMin ? GDTR_MIN : 0) | (m_hasMax ? GDTR_MAX : 0);
    }
    case DTM_SETRANGE: return SetRange(wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
    case DTM_SETFORMATW: SetFormat(reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case WM_PAINT: return Paint();
    // Claims the background as erased, since painting fills the whole client area; erasing as well
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
    case WM_ENABLE: InvalidateRect(m_window, nullptr, TRUE); return 0;
    case WM_SETFONT:
      // The handle is only kept, not owned, so the picker does not delete the font.
      m_font = reinterpret_cast<HFONT>(wParam);
      if (lParam)
        InvalidateRect(m_window, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(m_font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      m_focused = message == WM_SETFOCUS;
      m_typedDigits = 0;
      SendNotify(m_window, m_focused ? NM_SETFOCUS : NM_KILLFOCUS);
      InvalidateRect(m_window, nullptr, TRUE);
      return 0;
    // Without this a dialog would use the arrow keys to move between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    // The window's text is what it shows.
    case WM_GETTEXT: return CopyOut(ShownText(), reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(ShownText().size());
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_CHAR:
      if (wParam >= u'0' && wParam <= u'9')
        TypeDigit(static_cast<int>(wParam - u'0'));
      return 0;
    case WM_LBUTTONDOWN: OnPress(user::PointOf(lParam)); return 0;
    default: return DefWindowProcW(m_window, message, wParam, lParam);
  }
}

}  // namespace platform::commctrl
