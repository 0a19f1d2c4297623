// The edit control, one line of text: typing (only digits with ES_NUMBER),
// a length limit, a selection that the stylus and the arrow keys move, a
// caret, one level of undo, and cut, copy and paste through the clipboard.
// A multi-line edit box shows and edits its text on one line too.
//
// Every change of the text sends EN_UPDATE and then EN_CHANGE to the
// parent, WM_SETTEXT included; typing that would pass the limit sends
// EN_MAXTEXT and is dropped. The caret does not blink.

#include "user/ControlSupport.h"

#include <algorithm>
#include <cwctype>
#include <cstring>
#include <vector>

namespace platform::user {

namespace {

// In force until EM_LIMITTEXT sets another limit. Both limits fit an int, which the room
// calculation in ReplaceSelection counts on.
constexpr int kDefaultLimit = 0x7FFF;
constexpr int kLargestLimit = 0x7FFFFFFE;

// Control characters that TranslateMessage or a keyboard may produce.
constexpr WCHAR kBackspace = 0x08;
constexpr WCHAR kSelectAll = 0x01;  // Ctrl+A
constexpr WCHAR kCopy = 0x03;       // Ctrl+C
constexpr WCHAR kPaste = 0x16;      // Ctrl+V
constexpr WCHAR kCut = 0x18;        // Ctrl+X
constexpr WCHAR kUndo = 0x1A;       // Ctrl+Z

// State of one edit box. Whatever changes the text must leave anchor and caret within
// 0..text.size(), because scrolling and painting use them unchecked as indexes into the offsets
// from Boundaries.
struct EditState {
  std::u16string text;
  int anchor = 0;  // the fixed end of the selection
  int caret = 0;   // the moving end, where the caret is drawn
  int limit = kDefaultLimit;
  bool modified = false;
  bool focused = false;
  bool tracking = false;
  bool typing = false;  // the last change was typing: more typing joins its undo step
  // undoText, undoAnchor and undoCaret mean something only while this is true.
  bool canUndo = false;
  std::u16string undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
  int scroll = 0;  // pixels of text scrolled out on the left
  HFONT font = nullptr;
  // Zero shows the text itself; any other value is drawn in place of each character.
  WCHAR passwordChar = 0;
};

// The caret may lie before the anchor: with anchor 5 and caret 2 the selection runs from 2 up to,
// not including, 5.
int SelectionStart(const EditState& state) {
  return std::min(state.anchor, state.caret);
}

int SelectionEnd(const EditState& state) {
  return std::max(state.anchor, state.caret);
}

// Read from the window at each use and not kept in EditState, so a style changed by SetWindowLongW
// counts from the next key or paint.
DWORD StyleOf(HWND edit) {
  return static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE));
}

bool IsReadOnly(HWND edit) {
  return (StyleOf(edit) & ES_READONLY) != 0;
}

// The masked text is as long as the real one, so an index into one is valid for the other.
std::u16string ShownText(const EditState& state) {
  if (state.passwordChar)
    return std::u16string(state.text.size(), state.passwordChar);
  return state.text;
}

// Pixel offsets of every character boundary of the shown text: offsets[i]
// is where character i starts; offsets[size] is the text's width.
std::vector<int> Boundaries(const EditState& state) {
  std::u16string shown = ShownText(state);
  std::vector<int> offsets(shown.size() + 1, 0);
  // Even an empty text has one boundary, at 0, so callers may use offsets.back() and index the
  // caret without a check.
  if (shown.empty())
    return offsets;
  std::vector<int> extents(shown.size(), 0);
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(hdc, FontOr(state.font));
  int fit = 0;
  SIZE size = {};
  // The huge maximum width makes the call measure the whole text. Each extent is the width up to
  // the end of its character, so it goes one place later in offsets: extents 6, 14, 20 become
  // offsets 0, 6, 14, 20.
  GetTextExtentExPointW(hdc, shown.c_str(), static_cast<int>(shown.size()), 0x7FFFFFFF, &fit, extents.data(), &size);
  // The font must be out of the device context before that is deleted.
  SelectObject(hdc, previous);
  DeleteDC(hdc);
  for (size_t i = 0; i < shown.size(); ++i)
    offsets[i + 1] = extents[i];
  return offsets;
}

int Margin() {
  return 2 * Density();
}

int VisibleWidth(HWND edit) {
  RECT client;
  GetClientRect(edit, &client);
  return std::max(0, static_cast<int>(client.right) - 2 * Margin());
}

// Where the text starts in the client area, given its width.
int TextLeft(HWND edit, const EditState& state, int textWidth) {
  // Alignment matters only while the text fits. With 100 pixels visible and a text of 40, ES_RIGHT
  // starts it 60 past the margin and ES_CENTER 30. A longer text starts at the margin, less what
  // is scrolled out.
  int visible = VisibleWidth(edit);
  DWORD align = StyleOf(edit) & (ES_CENTER | ES_RIGHT);
  if (textWidth <= visible && align == ES_RIGHT)
    return Margin() + visible - textWidth;
  if (textWidth <= visible && align == ES_CENTER)
    return Margin() + (visible - textWidth) / 2;
  return Margin() - state.scroll;
}

// Needs a caret that is valid for the current text. With 90 pixels visible, a caret at 120 and no
// scroll, the first step scrolls to 30, which puts the caret at the right edge; the margin beyond
// leaves room to draw it.
void ScrollToCaret(HWND edit, EditState* state) {
  std::vector<int> offsets = Boundaries(*state);
  int visible = VisibleWidth(edit);
  int caretX = offsets[static_cast<size_t>(state->caret)];
  int width = offsets.back();
  if (caretX - state->scroll > visible)
    state->scroll = caretX - visible;
  // Going left, a third of the width is kept before the caret so that the next characters show
  // too: caret at 50, scroll 60 and 90 visible give 20.
  if (caretX < state->scroll)
    state->scroll = std::max(0, caretX - visible / 3);
  // After a deletion no gap may stay on the right: width 100, scroll 30 and 90 visible give 10. A
  // text that fits ends at scroll 0, which the aligned cases of TextLeft rely on.
  if (width - state->scroll < visible)
    state->scroll = std::max(0, width - visible);
}

// No erase is asked for, since Paint fills the whole client area itself.
void Redraw(HWND edit) {
  InvalidateRect(edit, nullptr, FALSE);
}

// Moves the selection without telling the parent. Clearing typing makes the next typed character
// start a new undo step, even if the caret ends up where it was.
void SetSelection(HWND edit, EditState* state, int anchor, int caret) {
  int length = static_cast<int>(state->text.size());
  state->anchor = std::clamp(anchor, 0, length);
  state->caret = std::clamp(caret, 0, length);
  state->typing = false;
  ScrollToCaret(edit, state);
  Redraw(edit);
}

// Must run before the text changes. It overwrites the earlier snapshot, which is why there is only
// one level of undo.
void SaveUndo(EditState* state) {
  state->undoText = state->text;
  state->undoAnchor = state->anchor;
  state->undoCaret = state->caret;
  state->canUndo = true;
}

// Call it once text, anchor and caret are final: the scroll is worked out from them, and the
// parent may read the box while it handles the two notifications.
void Changed(HWND edit, EditState* state) {
  state->modified = true;
  ScrollToCaret(edit, state);
  Redraw(edit);
  NotifyParent(edit, EN_UPDATE);
  NotifyParent(edit, EN_CHANGE);
}

enum class Change { Typed, Other };

// Replaces the selection with text as far as the limit allows. Returns
// whether the text changed.
bool ReplaceSelection(HWND edit, EditState* state, const std::u16string& text, Change change, bool keepUndo) {
  // Room is what the limit leaves once the selection is gone. With limit 10, 8 characters and 3 of
  // them selected, it is 10 - (8 - 3) = 5, so a text of 7 loses its last 2. The text may already
  // be over the limit, as SetText and EM_LIMITTEXT do not trim it; room is then 0.
  int start = SelectionStart(*state);
  int end = SelectionEnd(*state);
  size_t room = static_cast<size_t>(std::max(0, state->limit - (static_cast<int>(state->text.size()) - (end - start))));
  std::u16string inserted = text.substr(0, std::min(text.size(), room));
  if (inserted.size() < text.size())
    NotifyParent(edit, EN_MAXTEXT);
  // Leaves before SaveUndo, so an insertion that comes to nothing keeps the earlier undo step and
  // the modified flag. With a selection, an empty insertion goes on and deletes it.
  if (inserted.empty() && start == end)
    return false;
  // Typing "abc" saves only the state before "a", so one undo removes all three. Typing over a
  // selection starts a new step, because the selected text has to be saved.
  bool joinsTyping = change == Change::Typed && state->typing && start == end;
  if (keepUndo && !joinsTyping)
    SaveUndo(state);
  state->text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
  state->caret = state->anchor = start + static_cast<int>(inserted.size());
  state->typing = change == Change::Typed;
  Changed(edit, state);
  return true;
}

// Null counts as empty text. The length limit is not applied here, and the old text cannot be
// brought back by undo.
void SetText(HWND edit, EditState* state, LPCWSTR text) {
  state->text = text ? std::u16string(text) : std::u16string();
  state->anchor = state->caret = 0;
  state->scroll = 0;
  state->canUndo = false;
  state->typing = false;
  Changed(edit, state);
  // Has to follow Changed, which sets the flag: text set by the program does not count as
  // modified.
  state->modified = false;
}

// ---- Clipboard ----

void Copy(const EditState& state) {
  int start = SelectionStart(state);
  int end = SelectionEnd(state);
  // Masked text never reaches the clipboard from here. Returning this early also leaves the
  // present clipboard contents alone.
  if (start == end || state.passwordChar)
    return;
  // One character more for the closing zero: a selection from 1 to 4 takes 4 characters, of which
  // 3 are copied from the text.
  size_t bytes = static_cast<size_t>(end - start + 1) * sizeof(WCHAR);
  // A fixed block's handle is its address, so it can be written to without locking.
  HLOCAL block = LocalAlloc(LMEM_FIXED, bytes);
  if (!block)
    return;
  std::memcpy(block, state.text.data() + start, bytes - sizeof(WCHAR));
  static_cast<WCHAR*>(block)[end - start] = 0;
  if (!OpenClipboard(nullptr)) {
    LocalFree(block);
    return;
  }
  EmptyClipboard();
  // Once the clipboard accepts the block it owns it, so it is freed here only on failure.
  if (!SetClipboardData(CF_UNICODETEXT, block))
    LocalFree(block);
  CloseClipboard();
}

std::u16string ClipboardText() {
  std::u16string text;
  if (!OpenClipboard(nullptr))
    return text;
  // The handle is used as an address, which fits fixed blocks like the one Copy makes. The block
  // stays the clipboard's: its text is copied out before closing, and it is not freed.
  if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
    const WCHAR* characters = static_cast<const WCHAR*>(block);
    // The block's size bounds the loop in case the closing zero is absent.
    size_t most = LocalSize(block) / sizeof(WCHAR);
    for (size_t i = 0; i < most && characters[i]; ++i)
      text += characters[i];
  }
  CloseClipboard();
  // One line: a pasted line break ends the text.
  size_t lineEnd = text.find_first_of(u"\r\n");
  // "ab", a line break and "cd" paste as "ab"; a text that starts with a line break pastes as
  // nothing.
  if (lineEnd != std::u16string::npos)
    text.resize(lineEnd);
  return text;
}

void Paste(HWND edit, EditState* state) {
  if (!IsReadOnly(edit))
    ReplaceSelection(edit, state, ClipboardText(), Change::Other, true);
}

void Cut(HWND edit, EditState* state) {
  // A password box refuses the whole cut: Copy would put nothing on the clipboard, and the deleted
  // text would be lost.
  if (IsReadOnly(edit) || state->passwordChar)
    return;
  Copy(*state);
  ReplaceSelection(edit, state, std::u16string(), Change::Other, true);
}

void Clear(HWND edit, EditState* state) {
  if (!IsReadOnly(edit))
    ReplaceSelection(edit, state, std::u16string(), Change::Other, true);
}

bool Undo(HWND edit, EditState* state) {
  if (!state->canUndo || IsReadOnly(edit))
    return false;
  // Swapping keeps the replaced state as the new snapshot, so a second undo acts as a redo: "abc"
  // goes to "ab" and back to "abc".
  std::swap(state->text, state->undoText);
  std::swap(state->anchor, state->undoAnchor);
  std::swap(state->caret, state->undoCaret);
  // Typing after an undo must save its own snapshot; joining the old step would leave undoText out
  // of date.
  state->typing = false;
  Changed(edit, state);
  return true;
}

// ---- Keys ----

void DeleteNextTo(HWND edit, EditState* state, int direction) {
  if (IsReadOnly(edit))
    return;
  // Without a selection, the neighbouring character is selected first and then deleted like any
  // selection. At either end of the text this returns before the anchor moves.
  if (state->anchor == state->caret) {
    int other = state->caret + direction;
    if (other < 0 || other > static_cast<int>(state->text.size()))
      return;
    state->anchor = other;
  }
  // Backspace counts as typing, so characters typed next join its step: in "abc", Backspace and
  // then "d" give "abd", and one undo restores "abc" with the "c" selected. Delete ends the run
  // instead.
  ReplaceSelection(edit, state, std::u16string(), direction < 0 ? Change::Typed : Change::Other, true);
}

void MoveCaret(HWND edit, EditState* state, int to, bool extend) {
  SetSelection(edit, state, extend ? state->anchor : to, to);
}

void KeyDown(HWND edit, EditState* state, WPARAM key) {
  bool extend = KeyIsDown(VK_SHIFT);
  bool collapse = !extend && state->anchor != state->caret;  // an arrow first ends a selection
  int length = static_cast<int>(state->text.size());
  switch (key) {
    case VK_LEFT:
      // With 2 to 5 selected, Left goes to 2 and Right to 5, without a further step.
      MoveCaret(edit, state, collapse ? SelectionStart(*state) : std::max(0, state->caret - 1), extend);
      break;
    case VK_RIGHT:
      MoveCaret(edit, state, collapse ? SelectionEnd(*state) : std::min(length, state->caret + 1), extend);
      break;
    case VK_HOME: MoveCaret(edit, state, 0, extend); break;
    case VK_END: MoveCaret(edit, state, length, extend); break;
    case VK_DELETE: DeleteNextTo(edit, state, +1); break;
    default: break;
  }
}

// The control characters come before the read-only test so that copying and selecting still work
// in a read-only box; those that change text test for it themselves.
void Character(HWND edit, EditState* state, WCHAR character) {
  switch (character) {
    case kBackspace: DeleteNextTo(edit, state, -1); return;
    case kSelectAll: SetSelection(edit, state, 0, static_cast<int>(state->text.size())); return;
    case kCopy: Copy(*state); return;
    case kPaste: Paste(edit, state); return;
    case kCut: Cut(edit, state); return;
    case kUndo: Undo(edit, state); return;
    default: break;
  }
  // Drops the control characters not handled above, such as Enter, Tab and Escape.
  if (character < 0x20 || IsReadOnly(edit))
    return;
  DWORD style = StyleOf(edit);
  if ((style & ES_NUMBER) && (character < u'0' || character > u'9'))
    return;
  if (style & ES_UPPERCASE)
    character = static_cast<WCHAR>(std::towupper(character));
  else if (style & ES_LOWERCASE)
    character = static_cast<WCHAR>(std::towlower(character));
  ReplaceSelection(edit, state, std::u16string(1, character), Change::Typed, true);
}

// ---- Stylus ----

// The character boundary nearest to a client x.
int IndexAt(HWND edit, const EditState& state, int x) {
  // The strict comparison gives a tie to the left boundary: with offsets 0 and 10, a text x of 5
  // yields 0 and 6 yields 1. A point beyond either end yields the first or last boundary, so
  // dragging outside the box works.
  std::vector<int> offsets = Boundaries(state);
  int textX = x - TextLeft(edit, state, offsets.back());
  int best = 0;
  for (size_t i = 1; i < offsets.size(); ++i) {
    if (std::abs(offsets[i] - textX) < std::abs(offsets[static_cast<size_t>(best)] - textX))
      best = static_cast<int>(i);
  }
  return best;
}

// While the box has the capture, x can be negative. Without the cast to short, -5 would come out
// as 65531.
int PointX(LPARAM lParam) {
  return static_cast<short>(LOWORD(lParam));
}

// ---- Painting ----

void DrawRun(HDC hdc, const std::u16string& shown, int from, int to, int left, const std::vector<int>& offsets,
             const RECT& line, COLORREF color) {
  if (from >= to)
    return;
  RECT rect{left + offsets[static_cast<size_t>(from)], line.top, left + offsets[static_cast<size_t>(to)] + 1,
            line.bottom};
  COLORREF previous = SetTextColor(hdc, color);
  // DT_NOPREFIX draws an ampersand as typed, and DT_NOCLIP lets glyphs reach past the rectangle.
  DrawTextW(hdc, shown.c_str() + from, to - from, &rect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  SetTextColor(hdc, previous);
}

void Paint(HWND edit, EditState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(edit, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(edit, &client);
  bool enabled = IsWindowEnabled(edit);
  // A read-only or disabled box asks for the colors of a static control.
  bool plain = IsReadOnly(edit) || !enabled;
  HBRUSH background = ControlColors(edit, hdc, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                    plain ? COLOR_STATIC : COLOR_WINDOW);
  // Read after ControlColors has had the device context, so that a text color set there is used. A
  // disabled box is gray regardless.
  COLORREF textColor = enabled ? GetTextColor(hdc) : GetSysColor(COLOR_GRAYTEXT);
  FillRect(hdc, &client, background);

  HGDIOBJ previousFont = SelectObject(hdc, FontOr(state->font));
  SetBkMode(hdc, TRANSPARENT);
  std::u16string shown = ShownText(*state);
  std::vector<int> offsets = Boundaries(*state);
  int left = TextLeft(edit, *state, offsets.back());
  int lineHeight = LineHeight(state->font);
  int top = (client.bottom - lineHeight) / 2;
  RECT line{0, top, client.right, top + lineHeight};
  int start = SelectionStart(*state);
  int end = SelectionEnd(*state);
  bool showSelection = state->focused || (StyleOf(edit) & ES_NOHIDESEL);
  // Empties the first two runs, so the last one draws the whole text in the normal color.
  if (!showSelection)
    start = end = 0;
  DrawRun(hdc, shown, 0, start, left, offsets, line, textColor);
  if (start < end) {
    RECT selected{left + offsets[static_cast<size_t>(start)], line.top, left + offsets[static_cast<size_t>(end)],
                  line.bottom};
    // The highlight is filled before its text, which is drawn with a transparent background.
    FillColor(hdc, selected, GetSysColor(COLOR_HIGHLIGHT));
    DrawRun(hdc, shown, start, end, left, offsets, line, GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
  DrawRun(hdc, shown, end, static_cast<int>(shown.size()), left, offsets, line, textColor);
  // Drawn last, over text and highlight, and only with the focus.
  if (state->focused) {
    int x = left + offsets[static_cast<size_t>(state->caret)];
    RECT caret{x, line.top, x + Density(), line.bottom};
    FillColor(hdc, caret, GetSysColor(COLOR_WINDOWTEXT));
  }
  SelectObject(hdc, previousFont);
  EndPaint(edit, &paint);
}

// ---- Messages ----

LRESULT CopyText(const EditState& state, WPARAM bufferSize, LPWSTR buffer) {
  // The size includes the closing zero: 4 for "hello" stores "hel" and returns 3. Size 0 must
  // leave here, or bufferSize - 1 would wrap around.
  if (!buffer || bufferSize == 0)
    return 0;
  size_t count = std::min<size_t>(state.text.size(), bufferSize - 1);
  std::copy(state.text.begin(), state.text.begin() + static_cast<ptrdiff_t>(count), buffer);
  buffer[count] = 0;
  return static_cast<LRESULT>(count);
}

LRESULT GetSelection(const EditState& state, WPARAM startOut, LPARAM endOut) {
  DWORD start = static_cast<DWORD>(SelectionStart(state));
  DWORD end = static_cast<DWORD>(SelectionEnd(state));
  if (startOut)
    *reinterpret_cast<DWORD*>(startOut) = start;
  if (endOut)
    *reinterpret_cast<DWORD*>(endOut) = end;
  // Each half of the packed result holds 16 bits. Larger positions return -1, but the two output
  // values are still complete.
  if (start > 0xFFFF || end > 0xFFFF)
    return -1;
  return MAKELRESULT(start, end);
}

void SetSelectionMessage(HWND edit, EditState* state, WPARAM start, LPARAM end) {
  int length = static_cast<int>(state->text.size());
  int from = static_cast<int>(static_cast<INT_PTR>(start));
  int to = static_cast<int>(end);
  if (from == -1) {  // no selection, the caret stays
    SetSelection(edit, state, state->caret, state->caret);
    return;
  }
  // 0 and -1 thus select everything. A start after the end is kept: 5 and 2 put the anchor at 5
  // and the caret at 2. SetSelection clamps a start beyond the text.
  if (to < 0 || to > length)
    to = length;
  SetSelection(edit, state, from < 0 ? 0 : from, to);
}

LRESULT HandleMouse(HWND edit, EditState* state, UINT message, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      // Focus comes first because WM_SETFOCUS may scroll the text, and IndexAt must measure
      // against the new scroll.
      if (GetFocus() != edit)
        SetFocus(edit);
      int index = IndexAt(edit, *state, PointX(lParam));
      SetSelection(edit, state, KeyIsDown(VK_SHIFT) ? state->anchor : index, index);
      state->tracking = true;
      SetCapture(edit);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (state->tracking)
        SetSelection(edit, state, state->anchor, IndexAt(edit, *state, PointX(lParam)));
      return 0;
    case WM_LBUTTONUP:
      if (state->tracking) {
        // Cleared before the release, which sends WM_CAPTURECHANGED back to this window.
        state->tracking = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      SetSelection(edit, state, 0, static_cast<int>(state->text.size()));
      return 0;
    // The capture can be lost without a button-up; the drag must end then too.
    case WM_CAPTURECHANGED:
      state->tracking = false;
      return 0;
    default:
      return 0;
  }
}

LRESULT HandleEditMessage(HWND edit, EditState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: return GetSelection(*state, wParam, lParam);
    case EM_SETSEL: SetSelectionMessage(edit, state, wParam, lParam); return 0;
    case EM_REPLACESEL:
      ReplaceSelection(edit, state, lParam ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string(),
                       Change::Other, wParam != 0);
      return 0;
    case EM_LIMITTEXT:
      // Zero, or anything too large, means the largest limit. Text already longer stays; only
      // later insertions are held to it.
      state->limit = (wParam == 0 || wParam > static_cast<WPARAM>(kLargestLimit)) ? kLargestLimit
                                                                                    : static_cast<int>(wParam);
      return 0;
    case EM_GETLIMITTEXT: return state->limit;
    case EM_GETMODIFY: return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY: state->modified = wParam != 0; return 0;
    case EM_CANUNDO: return state->canUndo ? TRUE : FALSE;
    case EM_UNDO: return Undo(edit, state) ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: state->canUndo = false; return 0;
    case EM_SETREADONLY: {
      LONG_PTR style = GetWindowLongW(edit, GWL_STYLE);
      // The style bit is the only record of the read-only state. The redraw is needed because the
      // background differs.
      SetWindowLongW(edit, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
      Redraw(edit);
      return TRUE;
    }
    case EM_SETPASSWORDCHAR:
      state->passwordChar = static_cast<WCHAR>(wParam);
      // Masking changes the character widths, so the old scroll may no longer show the caret.
      ScrollToCaret(edit, state);
      Redraw(edit);
      return 0;
    case EM_GETPASSWORDCHAR: return state->passwordChar;
    case EM_GETLINECOUNT: return 1;
    case EM_SCROLLCARET: ScrollToCaret(edit, state); Redraw(edit); return TRUE;
    case EM_GETRECT:
      if (lParam) {
        RECT* rect = reinterpret_cast<RECT*>(lParam);
        GetClientRect(edit, rect);
        InflateRect(rect, -Margin(), 0);
      }
      return 0;
    default: return 0;
  }
}

// Tests a range of message numbers; whatever falls in it goes to HandleEditMessage, which answers
// 0 to those it does not handle.
bool IsEditMessage(UINT message) {
  return message >= EM_GETSEL && message <= EM_GETLIMITTEXT;
}

void Create(EditState* state, const CREATESTRUCTW* create) {
  // The name may be a resource number and not a pointer, in which case it is not read. The first
  // text is stored directly, so the parent gets no notification.
  if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
    state->text = create->lpszName;
  if (create && (create->style & ES_PASSWORD))
    state->passwordChar = u'*';
}

LRESULT HandleEdit(HWND edit, EditState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsEditMessage(message))
    return HandleEditMessage(edit, state, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: Create(state, reinterpret_cast<const CREATESTRUCTW*>(lParam)); return 0;
    case WM_PAINT: Paint(edit, state); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE:
      // Left and right move the caret; up and down are left to the dialog.
      return DLGC_WANTCHARS | DLGC_HASSETSEL | ((wParam == VK_LEFT || wParam == VK_RIGHT) ? DLGC_WANTARROWS : 0);
    case WM_SETTEXT: SetText(edit, state, reinterpret_cast<LPCWSTR>(lParam)); return TRUE;
    case WM_GETTEXT: return CopyText(*state, wParam, reinterpret_cast<LPWSTR>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state->text.size());
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (lParam)
        Redraw(edit);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_ENABLE: Redraw(edit); return 0;
    case WM_SETFOCUS:
      state->focused = true;
      ScrollToCaret(edit, state);
      Redraw(edit);
      NotifyParent(edit, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Anchor and caret are kept, so the selection shows again when the focus returns. Clearing
      // typing makes text typed then a separate undo step.
      state->focused = false;
      state->typing = false;
      Redraw(edit);
      NotifyParent(edit, EN_KILLFOCUS);
      return 0;
    case WM_KEYDOWN: KeyDown(edit, state, wParam); return 0;
    case WM_CHAR: Character(edit, state, static_cast<WCHAR>(wParam)); return 0;
    case WM_CUT: Cut(edit, state); return 0;
    case WM_COPY: Copy(*state); return 0;
    case WM_PASTE: Paste(edit, state); return 0;
    case WM_CLEAR: Clear(edit, state); return 0;
    case WM_UNDO: return Undo(edit, state) ? TRUE : FALSE;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
      return HandleMouse(edit, state, message, lParam);
    default:
      return DefWindowProcW(edit, message, wParam, lParam);
  }
}

}  // namespace

void RegisterEditClass() {
  RegisterSystemClass(WC_EDIT, ControlProc<EditState, HandleEdit>);
}

}  // namespace platform::user
