// The progress window.

#include "filemanager/dialogs/ProgressDialog.h"

#include "filemanager/system/SystemUtilities.h"
#include "foundation/WindowHelpers.h"
#include "resources/resource.h"

#include <commctrl.h>

#include <climits>
#include <cwchar>
#include <new>

namespace {

// A line's text is 29 characters on a 176-pixel screen, more on wider ones.
constexpr int kLineCharsAt176 = 29;
constexpr int kReferenceScreenWidth = 176;
constexpr int kLineBufferLines = 4;
constexpr WCHAR kEllipsis[] = u"...";
constexpr size_t kEllipsisChars = 3;
// Two characters fewer than kProgressLabelChars, which leaves room for the ": " that SetLabel
// appends.
constexpr int kLabelTextChars = 30;
// Bytes x this / milliseconds = kB/s.
constexpr double kKilobytesPerSecondPerBytePerMs = 0.9765625;

// Multiplies before dividing so that the integer division loses less: a 240-pixel screen gives 29
// * 240 / 176 = 39 characters.
int LineWidthForScreen() {
  return kLineCharsAt176 * GetSystemMetrics(SM_CXSCREEN) / kReferenceScreenWidth;
}

// With FALSE as wParam the control returns its upper limit instead of the lower one.
int BarLimit(HWND bar) {
  return static_cast<int>(SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
}

// Controls that span the screen, in the order of the template.
const int kWideControls[] = {IDC_PROGRESS_TITLE, IDC_PROGRESS_SPEED, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2,
                             IDC_PROGRESS_TOTAL, IDC_PROGRESS_FILE, 0};
// Layout stretches these to the right edge; the title is centred instead and the speed text keeps
// its place.
const int kStretchedControls[] = {IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_TOTAL, IDC_PROGRESS_FILE, 0};

}  // namespace

HWND CreateProgressWindow(const ProgressParams* params) {
  return ProgressDialog::Create(params, FALSE);
}

HWND CreateProgressWindowWithFileBar(const ProgressParams* params) {
  return ProgressDialog::Create(params, TRUE);
}

// Makes the object, then its window, then sets up the bars. Once the window exists the object
// belongs to it and goes with WM_DESTROY, so the caller gets a handle and no pointer.
HWND ProgressDialog::Create(const ProgressParams* params, BOOL withFileBar) {
  if (!params || params->size != kProgressParamsSize)
    return nullptr;
  // On a 176-pixel screen this is 4 * 29 = 116 characters, well above the minimum of 29 + 32 + 1 =
  // 62. The minimum below takes over when a line has fewer than 11 characters.
  int lineChars = kLineBufferLines * LineWidthForScreen();
  // The label and the ellipsis must always fit beside a full line.
  if (lineChars < LineWidthForScreen() + kProgressLabelChars + 1)
    lineChars = LineWidthForScreen() + kProgressLabelChars + 1;
  WCHAR* lineBuffer = new (std::nothrow) WCHAR[lineChars];
  if (!lineBuffer)
    return nullptr;
  ProgressDialog* dialog = new (std::nothrow) ProgressDialog(*params, lineBuffer, lineChars);
  if (!dialog) {
    // The destructor frees the buffer once an object exists; until then it has to be freed here.
    delete[] lineBuffer;
    return nullptr;
  }
  // Must be set before the window is made, because OnInitDialog reads it to decide whether to hide
  // the file bar.
  dialog->m_hasFileBar = withFileBar;
  if (!dialog->CreateModeless() || !dialog->m_hwnd) {
    // Without a window nothing deletes the object but this.
    if (!dialog->m_hwnd)
      delete dialog;
    return nullptr;
  }
  dialog->m_cancelled = FALSE;
  // The bar's range is a signed number: larger totals fill it at its end.
  int range = params->range > static_cast<DWORD>(INT_MAX) ? INT_MAX : static_cast<int>(params->range);
  SendMessageW(dialog->m_totalBar, PBM_SETRANGE32, 0, range);
  SendMessageW(dialog->m_totalBar, PBM_SETPOS, 0, 0);
  ShowWindow(dialog->m_totalBar, SW_SHOW);
  if (withFileBar) {
    SendMessageW(dialog->m_fileBar, PBM_SETRANGE32, 0, 100);
    SendMessageW(dialog->m_fileBar, PBM_SETPOS, 0, 0);
    ShowWindow(dialog->m_fileBar, SW_SHOW);
  }
  HWND window = dialog->m_hwnd;
  ShowWindow(window, SW_SHOW);
  return window;
}

// Copies the record, so the caller's may go away after creation, and takes over lineBuffer. The
// template comes from the caller's module when ownModule is set, otherwise from the library's
// resources.
ProgressDialog::ProgressDialog(const ProgressParams& params, WCHAR* lineBuffer, int lineChars)
    : Dialog(IDD_PROGRESS, params.owner, params.ownModule ? params.module : ResourceInstance),
      m_params(params),
      m_lineWidth(LineWidthForScreen()),
      m_lineBuffer(lineBuffer),
      m_lineChars(lineChars),
      m_speedTick(GetTickCount()) {
  m_lineBuffer[0] = 0;
}

ProgressDialog::~ProgressDialog() {
  delete[] m_lineBuffer;
}

BOOL ProgressDialog::OnInitDialog() {
  m_totalBar = GetDlgItem(m_hwnd, IDC_PROGRESS_TOTAL);
  m_fileBar = GetDlgItem(m_hwnd, IDC_PROGRESS_FILE);
  m_line1 = GetDlgItem(m_hwnd, IDC_PROGRESS_LINE1);
  m_line2 = GetDlgItem(m_hwnd, IDC_PROGRESS_LINE2);
  m_title = GetDlgItem(m_hwnd, IDC_PROGRESS_TITLE);
  m_speed = GetDlgItem(m_hwnd, IDC_PROGRESS_SPEED);
  if (m_fileBar && !m_hasFileBar)
    ShowWindow(m_fileBar, SW_HIDE);
  SetItemBold(IDC_PROGRESS_TITLE);
  SetWindowTextW(m_title, u"");
  SetWindowTextW(m_line1, u"");
  SetWindowTextW(m_line2, u"");
  // A caller's own template keeps its layout and gets no menu bar, so both steps are skipped for
  // it.
  if (!m_params.ownModule) {
    InitFullScreen(IDM_PROGRESS);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    for (const int* id = kWideControls; *id; ++id) {
      HWND control = GetDlgItem(m_hwnd, *id);
      if (!control)
        continue;
      POINT origin;
      GetControlOrigin(m_hwnd, control, &origin);
      RECT rect;
      GetWindowRect(control, &rect);
      // Repeats the left margin on the right and keeps the height: a control at x = 6 on a
      // 176-pixel screen becomes 164 wide. SWP_NOMOVE makes the zero position count for nothing.
      SetWindowPos(control, nullptr, 0, 0, screenWidth - 2 * origin.x, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return Dialog::OnInitDialog();
}

void ProgressDialog::Layout() {
  MoveControl(kPlaceCentre, 0, 0, IDC_PROGRESS_TITLE);
  MoveControl(kPlaceCentre, 0, 0, IDCANCEL);
  int margin = 4 * GetSystemMetrics(SM_CXBORDER);
  for (const int* id = kStretchedControls; *id; ++id)
    StretchControl(kPlaceRight, margin, 0, *id);
  Dialog::Layout();
}

BOOL ProgressDialog::OnCommand(WPARAM wParam, LPARAM) {
  // Cancel only raises the flag: the operation ends the window. No other
  // command may end it under the operation's feet.
  if (LOWORD(wParam) == IDCANCEL)
    m_cancelled = TRUE;
  return 1;
}

// Pumping may dispatch a Cancel, or even the destruction of this window and object. The bar
// methods therefore call this as their last step, and WindowProc checks the window before it
// touches a member again.
void ProgressDialog::AfterBarChange() {
  PumpMessages();
  ResetIdleTimer();
}

void ProgressDialog::SetBarRange(HWND bar, WPARAM position, LPARAM range) {
  if (m_cancelled)
    return;
  int limit = static_cast<int>(range);
  int at = static_cast<int>(position);
  // An unchanged bar is left alone, which also skips the pumping.
  if (BarLimit(bar) == limit && SendMessageW(bar, PBM_GETPOS, 0, 0) == at)
    return;
  // The range goes first, since the control clamps a position to the range in force at that
  // moment.
  SendMessageW(bar, PBM_SETRANGE32, 0, limit);
  SendMessageW(bar, PBM_SETPOS, position, 0);
  AfterBarChange();
}

void ProgressDialog::StepBar(HWND bar, WPARAM amount, LPARAM relative) {
  if (m_cancelled)
    return;
  if (amount == kProgressStep) {
    SendMessageW(bar, PBM_STEPIT, 0, 0);
  } else {
    // A step to or past the end fills the bar.
    DWORD limit = static_cast<DWORD>(BarLimit(bar));
    // With a limit of 100, an amount of 250 is sent as 100.
    DWORD value = amount > limit ? limit : static_cast<DWORD>(amount);
    SendMessageW(bar, PBM_SETPOS, value, relative);
  }
  AfterBarChange();
}

// Shortens a long text at its front, so that the end of a path stays readable. With a width of 39,
// a text of 50 characters shows the ellipsis and its last 36. The label is not counted in the
// width; the buffer has room for it on top of a full line.
void ProgressDialog::SetLine(HWND line, const WCHAR* label, const WCHAR* text) {
  size_t length = wcslen(text);
  size_t width = static_cast<size_t>(m_lineWidth);
  if (length > width)
    swprintf(m_lineBuffer, m_lineChars, u"%s%s%s", label, kEllipsis, text + length - (width - kEllipsisChars));
  else
    swprintf(m_lineBuffer, m_lineChars, u"%s%s", label, text);
  SetWindowTextW(line, m_lineBuffer);
  // Paints at once instead of waiting for the next time messages are pumped.
  UpdateWindow(line);
}

// Stores "From" as "From: ". A null or empty text clears the label and adds no colon, and a text
// that fills all 30 characters is stored without one.
void ProgressDialog::SetLabel(WCHAR* label, const WCHAR* text) {
  wcsncpy(label, text ? text : u"", kLabelTextChars);
  // wcsncpy writes no terminator when the text has 30 characters or more.
  label[kLabelTextChars] = 0;
  size_t length = wcslen(label);
  if (length > 0 && length < kLabelTextChars)
    wcscat(label, u": ");
}

void ProgressDialog::AddBytes(DWORD bytes) {
  m_speedBytes += bytes;
  DWORD now = GetTickCount();
  // Unsigned subtraction gives the right span even when the tick count wraps round to zero between
  // the two readings.
  DWORD elapsed = now - m_speedTick;
  // Bytes keep adding up until the interval has passed. Going on only when elapsed is greater also
  // keeps the divisor below above zero.
  if (elapsed <= m_speedInterval)
    return;
  WCHAR text[40];
  // The factor is 1000 / 1024: 1228800 bytes in 4000 ms give 300.0 kB/s. It is the average since
  // the last text, as both counters restart below.
  swprintf(text, 40, u"(%.1f kB/s)", static_cast<double>(m_speedBytes) * kKilobytesPerSecondPerBytePerMs / elapsed);
  SetWindowTextW(m_speed, text);
  m_speedBytes = 0;
  m_speedTick = now;
}

LRESULT ProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const WCHAR* text = reinterpret_cast<const WCHAR*>(lParam);
  switch (message) {
    case kProgressAddBytes:
      AddBytes(static_cast<DWORD>(wParam));
      return 1;
    case kProgressRestartSpeed:
      m_speedBytes = 0;
      m_speedTick = GetTickCount();
      // Zero restarts the measurement and keeps the interval in use.
      if (wParam)
        m_speedInterval = static_cast<DWORD>(wParam);
      return 1;
    case kProgressStepFile:
    case kProgressSetFileRange:
      // Without a file bar these messages are refused, and no Cancel state is reported for them.
      if (!m_hasFileBar)
        return 0;
      [[fallthrough]];
    case kProgressStepTotal:
    case kProgressSetTotalRange: {
      HWND bar = (message == kProgressStepFile || message == kProgressSetFileRange) ? m_fileBar : m_totalBar;
      // Kept in a local because m_hwnd cannot be read once the object has been deleted during
      // pumping.
      HWND window = m_hwnd;
      if (message == kProgressSetFileRange || message == kProgressSetTotalRange)
        SetBarRange(bar, wParam, lParam);
      else
        StepBar(bar, wParam, lParam);
      // A window destroyed while messages were pumped took this object along.
      if (!IsWindow(window))
        return 0;
      // A dialog procedure hands its answer back through DWL_MSGRESULT; the 1 returned below just
      // says that the message was handled. The flag is read after the pumping, so a Cancel pressed
      // during this very step is reported.
      SetWindowLongW(m_hwnd, DWL_MSGRESULT, m_cancelled ? 1 : 0);
      return 1;
    }
    case kProgressSetLine2:
      if (text)
        SetLine(m_line2, m_label2, text);
      return 1;
    case kProgressSetLine1:
      SetLine(m_line1, m_label1, text ? text : u"");
      return 1;
    // Just stores the label; it appears with the next text set for that line.
    case kProgressSetLabel2:
      SetLabel(m_label2, text);
      return 1;
    case kProgressSetLabel1:
      SetLabel(m_label1, text);
      return 1;
    case kProgressSetTitle:
      if (text)
        SetWindowTextW(m_title, text);
      return 1;
    // Not passed on to the base class: closing raises the same flag as Cancel and leaves the
    // window standing.
    case WM_CLOSE:
      m_cancelled = TRUE;
      return 1;
    case WM_DESTROY: {
      LRESULT result = Dialog::WindowProc(message, wParam, lParam);
      // The base class handles the message first, as it still needs the object. Nothing after this
      // may touch a member.
      delete this;
      return result;
    }
    default:
      return Dialog::WindowProc(message, wParam, lParam);
  }
}
