// Dialogs from templates: creation, the modal loop of DialogBox, EndDialog,
// and the helpers that read and write a dialog's controls.

#include "resource/DialogTemplate.h"
#include "resource/resource_private.h"
#include "user/ControlSupport.h"
#include "user/DialogInfo.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <unordered_map>

namespace platform::user {

namespace {

// A template in the caller's own memory has no known size; the reader
// still stops at this many bytes.
constexpr size_t kUnknownTemplateBytes = 1 << 20;

// Dialog base units per density step: pixels for 4 units across and 8 down.
constexpr int kBaseUnitX = 6;
// Eight units down make 13 pixels per density step, so a control 14 units high is 14 * 13 / 8 = 22
// pixels at density 1, the fraction cut off.
constexpr int kBaseUnitY = 13;

// Maps each dialog window to its DialogInfo. Records go in and out as copies under the lock, so a
// caller that changes its copy must hand it back with Set before the modal loop or EndDialog can
// see the change.
class DialogTable {
 public:
  bool Add(HWND dialog, const DialogInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Records of dialogs that vanished without WM_DESTROY reaching the
    // dialog manager (a class of the program's own) are dropped here.
    for (auto each = m_infos.begin(); each != m_infos.end();) {
      // erase returns the next entry, so the loop steps forward itself only when it keeps one.
      if (!IsWindow(each->first))
        each = m_infos.erase(each);
      else
        ++each;
    }
    // Assignment replaces a record left under the same handle value, where an insert would keep
    // the old one.
    m_infos[dialog] = info;
    return true;
  }
  // On a miss *info stays untouched. RunModal relies on this: when the record vanishes, its last
  // copy still names the owner to enable again.
  bool Get(HWND dialog, DialogInfo* info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_infos.find(dialog);
    if (found == m_infos.end())
      return false;
    *info = found->second;
    return true;
  }
  // Updates an existing record only, so a late write for a dialog already removed cannot bring its
  // record back.
  bool Set(HWND dialog, const DialogInfo& info) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_infos.find(dialog);
    if (found == m_infos.end())
      return false;
    found->second = info;
    return true;
  }
  void Remove(HWND dialog) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_infos.erase(dialog);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<HWND, DialogInfo> m_infos;
};

// The table is made on first use. Since it is never destroyed, windows that go away during program
// exit can still look up their records.
DialogTable& Dialogs() {
  static DialogTable* table = new DialogTable;  // never destroyed
  return *table;
}

}  // namespace

bool AddDialogInfo(HWND dialog, const DialogInfo& info) {
  return Dialogs().Add(dialog, info);
}

bool GetDialogInfo(HWND dialog, DialogInfo* info) {
  return Dialogs().Get(dialog, info);
}

bool SetDialogInfo(HWND dialog, const DialogInfo& info) {
  return Dialogs().Set(dialog, info);
}

void RemoveDialogInfo(HWND dialog) {
  Dialogs().Remove(dialog);
}

// Scales each edge by itself, multiplying before dividing to keep the precision. At density 2, 10
// units across become 10 * 6 * 2 / 4 = 30 pixels, and 8 down become 8 * 13 * 2 / 8 = 26.
RECT DialogUnitsToPixels(const RECT& units) {
  int density = Density();
  auto across = [density](LONG value) { return static_cast<LONG>(value * kBaseUnitX * density / 4); };
  auto down = [density](LONG value) { return static_cast<LONG>(value * kBaseUnitY * density / 8); };
  return RECT{across(units.left), down(units.top), across(units.right), down(units.bottom)};
}

namespace {

// ---- Creation ----

RECT UnitsOf(short x, short y, short cx, short cy) {
  // Converts the far edges, not the size, so that controls sharing an edge in units share it in
  // pixels. With x = 3 and cx = 3 at density 1 the edges are 4 and 9, a width of 5, where cx alone
  // would give 4.
  return DialogUnitsToPixels(RECT{x, y, x + cx, y + cy});
}

// Where the dialog's window goes: its client area at the template's place
// (relative to the owner's client area, or the screen), never larger than
// the screen and moved back onto it.
RECT DialogWindowRect(const DialogTemplate& dialog, HWND owner) {
  RECT client = UnitsOf(dialog.x, dialog.y, dialog.cx, dialog.cy);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  // The template gives the client area, so the frame and caption are added outside it, which can
  // move left and top below the template's position.
  RECT window = client;
  AdjustWindowRectEx(&window, dialog.style, FALSE, dialog.exStyle);
  // Limiting the size first also keeps the upper bounds of the clamps below from going negative: a
  // 600 pixel wide dialog on a 480 pixel screen becomes 480 wide and its only allowed x is 0.
  int width = std::min<int>(window.right - window.left, screenWidth);
  int height = std::min<int>(window.bottom - window.top, screenHeight);
  // A child is placed in its parent's client coordinates, so neither the owner offset nor the
  // screen limits apply to its position.
  if (dialog.style & WS_CHILD)
    return RECT{window.left, window.top, window.left + width, window.top + height};
  POINT origin{window.left, window.top};
  // DS_CENTER wins over the template's position and the owner. Otherwise the position is relative
  // to the owner, unless there is none or DS_ABSALIGN marks it as a screen position.
  if (dialog.style & DS_CENTER) {
    origin = POINT{(screenWidth - width) / 2, (screenHeight - height) / 2};
  } else if (owner && !(dialog.style & DS_ABSALIGN)) {
    ClientToScreen(owner, &origin);
  }
  origin.x = std::clamp<LONG>(origin.x, 0, screenWidth - width);
  origin.y = std::clamp<LONG>(origin.y, 0, screenHeight - height);
  return RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

// A control's rectangle, clipped to the dialog's client area.
RECT ControlRect(const DialogControlTemplate& control, const RECT& client) {
  RECT rect = UnitsOf(control.x, control.y, control.cx, control.cy);
  // Left and top are fixed first, since they are the lower bounds for right and bottom; the size
  // can then shrink to zero but not turn negative. In a client area 200 wide, a control from 180
  // to 230 ends at 200, and one from 210 to 230 becomes an empty strip at 200.
  rect.left = std::clamp<LONG>(rect.left, client.left, client.right);
  rect.top = std::clamp<LONG>(rect.top, client.top, client.bottom);
  rect.right = std::clamp<LONG>(rect.right, rect.left, client.right);
  rect.bottom = std::clamp<LONG>(rect.bottom, rect.top, client.bottom);
  return rect;
}

// SS_ICON and SS_BITMAP statics name their image by its resource number.
void LoadStaticImage(HWND control, const DialogControlTemplate& item, HINSTANCE instance, DialogInfo* info) {
  // Runs after the control exists, because the image is handed over by message. Other classes and
  // statics with a text title are left alone, and an image that fails to load does not fail the
  // dialog.
  if (!item.title.isOrdinal || lstrcmpiW(item.className.c_str(), WC_STATIC) != 0)
    return;
  DWORD type = item.style & SS_TYPEMASK;
  LPCWSTR name = MAKEINTRESOURCEW(item.title.ordinal);
  if (type == SS_ICON) {
    if (HICON icon = LoadIconW(instance, name))
      SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  } else if (type == SS_BITMAP) {
    if (HBITMAP bitmap = LoadBitmapW(instance, name)) {
      // A bitmap from LoadBitmapW belongs to the caller, so it is noted for FreeResources. Icons
      // from LoadIconW are shared and must not be destroyed, so they are not noted.
      info->images.push_back(bitmap);
      SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
    }
  }
}

// Creates the controls in template order, which is also the order keyboard navigation follows. It
// adds loaded bitmaps to the caller's info, so the caller must store that record again. On failure
// the controls already made stay until FailCreation destroys the dialog.
bool CreateControls(HWND dialog, const DialogTemplate& dialogTemplate, HINSTANCE instance, DialogInfo* info) {
  RECT client;
  // The real client area is measured, since the window may have been cut down to fit the screen.
  GetClientRect(dialog, &client);
  for (const DialogControlTemplate& item : dialogTemplate.controls) {
    RECT rect = ControlRect(item, client);
    // The menu argument below means a control id only for a child window, so WS_CHILD is forced
    // and WS_POPUP removed whatever the template says.
    DWORD style = (item.style | WS_CHILD) & ~WS_POPUP;
    const WCHAR* title = item.title.isOrdinal ? u"" : item.title.text.c_str();
    // This points into the parsed template, which is gone once creation returns; a control has to
    // copy what it wants to keep.
    LPVOID creationData = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
    HWND control = CreateWindowExW(item.exStyle, item.className.c_str(), title, style, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, creationData);
    // With DS_NOFAILCREATE a control that cannot be created is left out and the rest go on;
    // without it the whole dialog fails.
    if (!control) {
      if (dialogTemplate.style & DS_NOFAILCREATE)
        continue;
      return false;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
    LoadStaticImage(control, item, instance, info);
  }
  return true;
}

// Tests the control's own WS_VISIBLE bit. IsWindowVisible also asks about the parents and would
// reject every control here, because the dialog is still hidden at this point.
HWND FirstTabStop(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    LONG_PTR style = GetWindowLongW(child, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
      return child;
  }
  return nullptr;
}

// Deletes the font only when it was made for this dialog; the shared interface font stays. Copies
// of a record hold the same handles, so this may run for just one of them.
void FreeResources(const DialogInfo& info) {
  if (info.ownsFont && info.font)
    DeleteObject(info.font);
  for (HGDIOBJ image : info.images)
    DeleteObject(image);
}

// Undoes a half-made dialog. The error is saved first because the cleanup calls can overwrite it,
// and the record is removed before DestroyWindow so that code running during destruction cannot
// find handles already deleted.
void FailCreation(HWND dialog, const DialogInfo& info) {
  DWORD error = GetLastError();
  RemoveDialogInfo(dialog);
  FreeResources(info);
  DestroyWindow(dialog);
  SetLastError(error ? error : ERROR_INVALID_DATA);
}

// Builds the dialog in a fixed order: hidden window, font, record, dialog procedure, controls,
// WM_INITDIALOG, then showing it. Each step may use what the earlier ones set up, and a failure
// after the window exists goes through FailCreation.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, DLGPROC dialogProc,
                        LPARAM param) {
  const WCHAR* className = WC_DIALOG;
  if (dialogTemplate.className.present)
    className = dialogTemplate.className.isOrdinal ? MAKEINTATOM(dialogTemplate.className.ordinal)
                                                   : dialogTemplate.className.text.c_str();
  RECT place = DialogWindowRect(dialogTemplate, owner);
  // Visibility is held back so the user does not see the dialog before its controls exist and
  // WM_INITDIALOG has filled them.
  DWORD style = dialogTemplate.style & ~WS_VISIBLE;
  HWND dialog = CreateWindowExW(dialogTemplate.exStyle, className, dialogTemplate.title.c_str(), style, place.left,
                                place.top, place.right - place.left, place.bottom - place.top, owner, nullptr,
                                instance, nullptr);
  if (!dialog)
    return nullptr;
  DialogInfo info;
  if (dialogTemplate.hasFont) {
    info.font = CreatePointFont(dialogTemplate.pointSize, dialogTemplate.fontFace.c_str(), false);
    info.ownsFont = info.font != nullptr;
  }
  // Covers both a template without a font and one whose font could not be made; ownsFont stays
  // false, so the borrowed font is not deleted later.
  if (!info.font)
    info.font = InterfaceFont();
  // SetWindowLongW returns the previous value, which is 0 on a first successful set. Only a last
  // error that was cleared beforehand tells that apart from a failure.
  SetLastError(ERROR_SUCCESS);
  // The record goes in before the dialog procedure is attached, so EndDialog finds it even when
  // called from the first message.
  if (!AddDialogInfo(dialog, info) ||
      (!SetWindowLongW(dialog, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(dialogProc)) && GetLastError())) {
    FailCreation(dialog, info);
    return nullptr;
  }
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info.font), FALSE);
  if (!CreateControls(dialog, dialogTemplate, instance, &info)) {
    FailCreation(dialog, info);
    return nullptr;
  }
  // The table still holds the copy from before the controls; storing it again adds the bitmaps
  // that have to be freed with the dialog.
  SetDialogInfo(dialog, info);

  HWND first = FirstTabStop(dialog);
  // A nonzero answer asks for the default focus; zero means the procedure chose its own. The
  // procedure may also have destroyed the dialog, so the window is tested before it is used again.
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && IsWindow(dialog) && first)
    FocusDialogControl(dialog, first);
  if (!IsWindow(dialog))
    return nullptr;
  if (dialogTemplate.style & WS_VISIBLE)
    ShowWindow(dialog, SW_SHOW);
  return dialog;
}

HWND CreateFromBytes(HINSTANCE instance, const void* data, size_t size, HWND owner, DLGPROC dialogProc,
                     LPARAM param) {
  // The window classes must be registered before the template's controls are created from them.
  EnsureSystemClasses();
  DialogTemplate dialogTemplate;
  if (!ParseDialogTemplate(data, size, &dialogTemplate)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return CreateFromTemplate(instance, dialogTemplate, owner, dialogProc, param);
}

// For a pointer into a known resource the limit is the bytes left in it; otherwise the fixed cap
// applies.
size_t TemplateBytes(const void* data) {
  DWORD bytesLeft = 0;
  return ResourceBytesFrom(data, &bytesLeft) ? bytesLeft : kUnknownTemplateBytes;
}

// ---- The modal loop ----

// Whether a close of window takes away what a box was raised for: the
// owner itself, or a window that holds it (its parents, the dialogs and
// frames it was opened over). A box raised for no window stands for the
// whole program, so any close does.
bool ClosesOwnerChain(HWND window, HWND owner) {
  if (!owner)
    return true;
  // GetParent gives a child's parent or a popup's owner, so the walk crosses nested dialogs. For a
  // box over dialog D, itself opened over frame F, closing D or F counts and closing an unrelated
  // window does not.
  for (HWND held = owner; held; held = GetParent(held)) {
    if (held == window)
      return true;
  }
  return false;
}

// Runs messages until EndDialog marks the record or the record disappears, then restores the owner
// and destroys the dialog. A null dialog, meaning creation failed, gives -1.
INT_PTR RunModal(HWND dialog, HWND owner) {
  if (!dialog)
    return -1;
  DialogInfo info;
  GetDialogInfo(dialog, &info);
  // Only an owner that was enabled is disabled and remembered, so one already disabled by an outer
  // dialog stays so when this one ends.
  if (owner && IsWindowEnabled(owner)) {
    EnableWindow(owner, FALSE);
    info.disabledOwner = owner;
    SetDialogInfo(dialog, info);
  }
  if (!IsWindowVisible(dialog))
    ShowWindow(dialog, SW_SHOW);
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg;
  MSG closeLater = {};
  // The record is read afresh on each pass, because EndDialog changes the table and not this copy.
  // A dialog ended during WM_INITDIALOG skips the loop altogether.
  while (GetDialogInfo(dialog, &info) && !info.ended) {
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (msg.message == WM_CLOSE && info.answerOnClose && msg.hwnd != dialog && ClosesOwnerChain(msg.hwnd, owner)) {
      // The code that asked the box may hold what the closing window waits
      // for: it gets its answer before the close is carried out.
      EndDialog(dialog, info.answerOnClose);
      closeLater = msg;
      continue;
    }
    // Messages for the dialog and its controls are dispatched inside IsDialogMessageW; the rest
    // belong to other windows of the thread, which must keep working.
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // A dialog destroyed without EndDialog, or cut short by WM_QUIT, answers 0.
  INT_PTR result = info.ended ? info.result : 0;
  // EndDialog has already enabled the owner and cleared this field; this handles the other ways
  // out. It comes before DestroyWindow so that the owner can take the activation.
  if (info.disabledOwner && IsWindow(info.disabledOwner))
    EnableWindow(info.disabledOwner, TRUE);
  if (IsWindow(dialog))
    DestroyWindow(dialog);
  // The held-back close is posted again, not sent, so this function returns its answer before the
  // window handles it.
  if (closeLater.hwnd)
    PostMessageW(closeLater.hwnd, WM_CLOSE, closeLater.wParam, closeLater.lParam);
  if (quit)
    PostQuitMessage(static_cast<int>(quitCode));  // the caller's loop must end too
  return result;
}

// ---- Numbers in controls ----

bool ParseNumber(const std::u16string& text, bool isSigned, UINT* value) {
  size_t at = 0;
  while (at < text.size() && std::iswspace(text[at]))
    ++at;
  bool negative = false;
  // A sign is accepted only for signed numbers; in unsigned text it stops the digit loop at once,
  // and the leftover characters make the parse fail.
  if (isSigned && at < text.size() && (text[at] == u'-' || text[at] == u'+'))
    negative = text[at++] == u'-';
  if (at >= text.size())
    return false;
  unsigned long long magnitude = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - u'0');
    // Checking after every digit keeps the 64-bit value far from overflow: 4294967295 passes and
    // 4294967296 is refused.
    if (magnitude > 0xFFFFFFFFull)
      return false;
  }
  while (at < text.size() && std::iswspace(text[at]))
    ++at;
  if (at != text.size())
    return false;
  if (isSigned) {
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not. The
    // result is returned as bits, so -1 comes back as 0xFFFFFFFF.
    if (magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull))
      return false;
    *value = static_cast<UINT>(negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude));
  } else {
    *value = static_cast<UINT>(magnitude);
  }
  return true;
}

}  // namespace

}  // namespace platform::user

using namespace platform::user;

// ------------------------------------------------------------ CreateDialogIndirectParamW
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) {
  return CreateFromBytes(instance, dialogTemplate, TemplateBytes(dialogTemplate), owner, dialogProc, param);
}

// ------------------------------------------------------------ CreateDialogParamW
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!platform::FindModuleResource(instance, RT_DIALOG, templateName, &data, &size))
    return nullptr;
  return CreateFromBytes(instance, data, size, owner, dialogProc, param);
}

// ------------------------------------------------------------ DialogBoxIndirectParamW
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATE dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) {
  return RunModal(CreateDialogIndirectParamW(instance, dialogTemplate, owner, dialogProc, param), owner);
}

// ------------------------------------------------------------ DialogBoxParamW
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM param) {
  return RunModal(CreateDialogParamW(instance, templateName, owner, dialogProc, param), owner);
}

// ------------------------------------------------------------ EndDialog
BOOL EndDialog(HWND dialog, INT_PTR result) {
  // Does not destroy the dialog: it stores the answer, frees the owner and hides the window.
  // RunModal destroys it once its loop sees the mark, while a modeless dialog stays hidden until
  // its program destroys it.
  DialogInfo info;
  if (!GetDialogInfo(dialog, &info)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  info.ended = true;
  info.result = result;
  HWND owner = info.disabledOwner;
  // Cleared so that neither a second EndDialog nor the end of RunModal enables the owner again
  // after something else has disabled it.
  info.disabledOwner = nullptr;
  SetDialogInfo(dialog, info);
  // The owner comes back before the dialog goes, so it takes the activation.
  if (owner && IsWindow(owner))
    EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  PostMessageW(dialog, WM_NULL, 0, 0);  // wakes a modal loop waiting for input
  return TRUE;
}

// ------------------------------------------------------------ SendDlgItemMessageW
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  // A missing control gives 0, which the caller cannot tell from a control that answered 0.
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageW(control, message, wParam, lParam) : 0;
}

// ------------------------------------------------------------ SetDlgItemTextW
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextW(control, text) : FALSE;
}

// ------------------------------------------------------------ GetDlgItemTextW
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount) {
  // Emptied first, so the caller has a valid string even when the control does not exist.
  if (text && maxCount > 0)
    text[0] = 0;
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(GetWindowTextW(control, text, maxCount)) : 0;
}

// ------------------------------------------------------------ SetDlgItemInt
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text, -2147483648, takes 11 characters and the terminator, so 16 are enough.
  WCHAR text[16];
  if (isSigned)
    swprintf(text, 16, u"%d", static_cast<int>(value));
  else
    swprintf(text, 16, u"%u", value);
  return SetDlgItemTextW(dialog, id, text);
}

// ------------------------------------------------------------ GetDlgItemInt
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // A return of 0 can be the number itself or a failure; only this flag tells them apart, so it
  // starts as FALSE and turns TRUE after a full parse.
  if (translated)
    *translated = FALSE;
  HWND control = GetDlgItem(dialog, id);
  UINT value = 0;
  if (!control || !ParseNumber(WindowText(control), isSigned != FALSE, &value))
    return 0;
  if (translated)
    *translated = TRUE;
  return value;
}

// ------------------------------------------------------------ CheckDlgButton
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control)
    return FALSE;
  SendMessageW(control, BM_SETCHECK, check, 0);
  return TRUE;
}

// ------------------------------------------------------------ IsDlgButtonChecked
UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  return control ? static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) : 0;
}

// ------------------------------------------------------------ CheckRadioButton
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Ids without a control are skipped. A checkId outside the range clears the whole group, and a
  // firstId above lastId changes nothing yet still returns TRUE.
  for (int id = firstId; id <= lastId; ++id) {
    if (HWND control = GetDlgItem(dialog, id))
      SendMessageW(control, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}

// ------------------------------------------------------------ MapDialogRect
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  // The dialog is only checked to exist; the scale is the same for all dialogs and does not follow
  // their fonts.
  if (!rect || !IsWindow(dialog))
    return FALSE;
  *rect = DialogUnitsToPixels(*rect);
  return TRUE;
}

// ------------------------------------------------------------ GetDialogBaseUnits
LONG GetDialogBaseUnits() {
  int density = Density();
  // Horizontal units are in the low word and vertical in the high one. At density 2 they are 12
  // and 26, matching DialogUnitsToPixels when divided by 4 and 8.
  return MAKELONG(kBaseUnitX * density, kBaseUnitY * density);
}
