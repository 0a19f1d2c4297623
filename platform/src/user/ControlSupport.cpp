// Classes, state, notifications, colours and fonts of the platform's own
// controls and windows.

#include "user/ControlSupport.h"

#include <mutex>

namespace platform::user {

void EnsureSystemClasses() {
  // Threads that arrive during the first call wait until it has finished, so no caller goes on to
  // create a window before its class is there. A registration function must not call back into
  // EnsureSystemClasses.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterUpDownClass();
    RegisterDialogClass();
    RegisterMenuPopupClass();
    RegisterMenuBarClass();
    RegisterCommonControlClasses();
  });
}

// extraBytes is the window's whole extra space: a class passing its own value must include the
// pointer kept at offset 0. CS_DBLCLKS lets the windows receive double-click messages.
bool RegisterSystemClass(const WCHAR* name, WNDPROC procedure, int extraBytes) {
  WNDCLASSW windowClass = {};
  windowClass.style = CS_DBLCLKS | CS_GLOBALCLASS;
  windowClass.lpfnWndProc = procedure;
  windowClass.cbWndExtra = extraBytes;
  windowClass.lpszClassName = name;
  return RegisterClassW(&windowClass) != 0;
}

// Overwrites the pointer without freeing the old state; ControlProc therefore keeps its own copy
// to delete after storing null here.
void SetStateOf(HWND window, void* state) {
  SetWindowLongW(window, 0, reinterpret_cast<LONG_PTR>(state));
}

void NotifyParent(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (!parent)
    return;
  int id = GetDlgCtrlID(control);
  // The send is synchronous: the parent's handler runs before this returns and may change or
  // destroy the control, so callers should not assume their state still exists afterwards.
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlColors(HWND control, HDC hdc, UINT message, int defaultBackground) {
  // The defaults go into the DC before the parent is asked, so whatever the parent sets replaces
  // them.
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(hdc, GetSysColor(defaultBackground));
  SetBkMode(hdc, OPAQUE);
  HWND parent = GetParent(control);
  LRESULT brush = parent ? SendMessageW(parent, message, reinterpret_cast<WPARAM>(hdc),
                                        reinterpret_cast<LPARAM>(control))
                         : 0;
  // The answer is just a number from the parent's procedure; it is used only if it names a brush,
  // otherwise the default background applies.
  if (brush && GetObjectType(reinterpret_cast<HGDIOBJ>(brush)) == OBJ_BRUSH)
    return reinterpret_cast<HBRUSH>(brush);
  return GetSysColorBrush(defaultBackground);
}

int Density() {
  return GetSystemMetrics(SM_CXBORDER);
}

namespace {

constexpr int kInterfacePoints = 8;
constexpr int kPointsPerInch = 72;
constexpr int kDotsPerInchPerDensity = 96;

}  // namespace

HFONT CreatePointFont(int points, const WCHAR* face, bool bold) {
  LOGFONTW logFont = {};
  int dots = kDotsPerInchPerDensity * Density();
  // Adding half of 72 rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11 at density 1
  // and (1536 + 36) / 72 = 21 at density 2. The minus sign asks for character height instead of
  // cell height.
  logFont.lfHeight = -((points * dots + kPointsPerInch / 2) / kPointsPerInch);
  logFont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  // Stops one short of the array's end, so the zeroed last unit stays as terminator. A null face
  // leaves the name empty.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i)
    logFont.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&logFont);
}

HFONT InterfaceFont(bool bold) {
  static HFONT s_fonts[2] = {};
  static std::once_flag once;
  // Both weights are made on first use, so the density read at that moment holds for the rest of
  // the process.
  std::call_once(once, [] {
    s_fonts[0] = CreatePointFont(kInterfacePoints, u"Tahoma", false);
    s_fonts[1] = CreatePointFont(kInterfacePoints, u"Tahoma", true);
  });
  return s_fonts[bold ? 1 : 0];
}

HFONT FontOr(HFONT chosen) {
  if (chosen && GetObjectType(chosen) == OBJ_FONT)
    return chosen;
  return InterfaceFont();
}

int LineHeight(HFONT font) {
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, FontOr(font));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(hdc, &metrics);
  // The font must be out of the DC before the DC is deleted, because it belongs to the caller or
  // is the shared one.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  // metrics stays zero if the query fails; the fallback is then 12 pixels per density step, 24 at
  // density 2.
  return metrics.tmHeight > 0 ? metrics.tmHeight : 12 * Density();
}

bool KeyIsDown(int virtualKey) {
  return (GetKeyState(virtualKey) & 0x8000) != 0;
}

std::u16string WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  int copied = GetWindowTextW(window, text.data(), length + 1);
  // Cuts off the terminator's place and whatever was not filled, since the text may have become
  // shorter between the two calls.
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

}  // namespace platform::user
