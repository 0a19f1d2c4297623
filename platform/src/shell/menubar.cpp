// Soft-key bars (SHCreateMenuBar): a bar across the bottom of the screen
// with the two soft keys of its owner. A key sends its command to the owner
// as WM_COMMAND, or opens its pop-up menu above the bar. The soft keys
// reach the bar as WM_HOTKEY from the shell's key window (ShellKeys.cpp),
// taps as stylus messages.

#include "shell/shell_private.h"
#include "user/ControlSupport.h"

#include <aygshell.h>
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace platform::shell {

namespace {

using namespace platform::user;

// Builds a bar window from a button resource or a menu, keeps its keys in a BarState attached to
// the window, and turns taps and hot keys into commands for the owner. SHCreateMenuBar fills the
// state first, then creates the window, attaches the state and enters the bar in a process-wide
// list. Taps and soft-key hot keys meet in Activate, which posts WM_COMMAND. WM_DESTROY undoes all
// this in BarProc. Lookups across bars walk a copy of the list and fetch each bar's state anew.
constexpr WCHAR kBarClass[] = u"MenuBar";
// KeyRect and KeyAt split the bar into two halves, so a larger number alone would put the extra
// keys on the right half.
constexpr int kMaxButtons = 2;
// Words per button in a bar resource: image, command, state, style, string
// id, 0, pop-up index.
constexpr size_t kButtonWords = 7;

// The command is also the key's identifier: FindKey searches by it, so changing it changes how
// later messages must name the key.
struct SoftKey {
  int command = 0;
  int image = I_IMAGENONE;
  BYTE state = TBSTATE_ENABLED;
  BYTE style = TBSTYLE_BUTTON;
  std::u16string text;
  HMENU popup = nullptr;  // owned by the bar's menu, or set with SHCMBM_SETSUBMENU
  DWORD_PTR data = 0;
};

// Freed by SHCreateMenuBar when creation fails, and by WM_DESTROY once it is attached to the
// window.
struct BarState {
  HWND owner = nullptr;
  HMENU menu = nullptr;  // the bar's menu, destroyed with the bar
  std::vector<SoftKey> keys;
  // Index of the key drawn highlighted, during a tap or while its pop-up is open; -1 for none.
  int pressed = -1;
  std::map<UINT, UINT> overrides;  // virtual key -> SHMBOF_ bits
};

// The bars of the process, oldest first.
class BarList {
 public:
  void Add(HWND bar) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bars.push_back(bar);
  }
  void Remove(HWND bar) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
  }
  // Returns a copy, so callers can query windows without holding the lock. A handle in it may
  // already be destroyed.
  std::vector<HWND> All() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bars;
  }

 private:
  std::mutex m_mutex;
  std::vector<HWND> m_bars;
};

BarList& Bars() {
  // Left alive so that bars destroyed while the process exits can still leave the list.
  static BarList* bars = new BarList;  // never destroyed
  return *bars;
}

// ---- Reading the bar's resource ----

bool ReadResourceKeys(HINSTANCE module, UINT id, BarState* state) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  DWORD size = found ? SizeofResource(module, found) : 0;
  // Joins two bytes, low byte first, so the data needs no alignment. Call it only after the null
  // and size checks below.
  auto word = [data](size_t index) { return static_cast<WORD>(data[index * 2] | (data[index * 2 + 1] << 8)); };
  if (!data || size < 4) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return false;
  }
  WORD menuId = word(0);
  size_t count = word(1);
  // Checks the declared count, even for buttons that are not shown: two buttons need 4 + 2 * 7 * 2
  // = 32 bytes.
  if (size < 4 + count * kButtonWords * 2) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  if (menuId) {
    state->menu = LoadMenuW(module, MAKEINTRESOURCEW(menuId));
    if (!state->menu)
      return false;
  }
  // A bar shows two soft keys; more buttons are not shown.
  for (size_t i = 0; i < count && i < kMaxButtons; ++i) {
    // The second button starts at word 2 + 7 = 9.
    size_t at = 2 + i * kButtonWords;
    SoftKey key;
    // The cast through short keeps negative image numbers: 0xFFFE becomes -2, not 65534.
    key.image = static_cast<short>(word(at));
    key.command = word(at + 1);
    key.state = static_cast<BYTE>(word(at + 2));
    key.style = static_cast<BYTE>(word(at + 3));
    WORD stringId = word(at + 4);
    WORD popupIndex = word(at + 6);
    const WCHAR* text = nullptr;
    // With a buffer length of 0, LoadStringW stores a pointer to the string inside the resource
    // and returns its length. That string need not end in a null, hence the assign by length.
    int length = stringId ? LoadStringW(module, stringId, reinterpret_cast<LPWSTR>(&text), 0) : 0;
    if (length > 0)
      key.text.assign(text, static_cast<size_t>(length));
    if (popupIndex != NOMENU && state->menu)
      key.popup = GetSubMenu(state->menu, popupIndex);
    state->keys.push_back(key);
  }
  return true;
}

// A bar given as a menu (SHCMBF_HMENU, or no bar resource of that id): its
// keys are the menu's top-level items.
bool ReadMenuKeys(HINSTANCE module, UINT id, BarState* state) {
  state->menu = LoadMenuW(module, MAKEINTRESOURCEW(id));
  if (!state->menu)
    return false;
  // GetMenuItemCount gives -1 on failure, which leaves the bar without keys.
  int count = std::min(GetMenuItemCount(state->menu), kMaxButtons);
  for (int i = 0; i < count; ++i) {
    SoftKey key;
    WCHAR text[64] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = 64;
    GetMenuItemInfoW(state->menu, static_cast<UINT>(i), TRUE, &info);
    key.command = static_cast<int>(info.wID);
    key.popup = info.hSubMenu;
    key.text = text;
    // A grayed item gets state 0, neither enabled nor hidden: it is drawn gray and ignores taps.
    key.state = (info.fState & MFS_GRAYED) ? 0 : TBSTATE_ENABLED;
    state->keys.push_back(key);
  }
  return true;
}

// ---- The bar window ----

RECT KeyRect(HWND bar, int index) {
  RECT client;
  GetClientRect(bar, &client);
  int half = client.right / 2;
  return index == 0 ? RECT{0, 0, half, client.bottom} : RECT{half, 0, client.right, client.bottom};
}

bool IsUsable(const SoftKey& key) {
  return (key.state & TBSTATE_ENABLED) && !(key.state & TBSTATE_HIDDEN);
}

void Paint(HWND bar, BarState* state) {
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(bar, &paint);
  if (!hdc)
    return;
  RECT client;
  GetClientRect(bar, &client);
  FillColor(hdc, client, GetSysColor(COLOR_BTNFACE));
  FillColor(hdc, RECT{0, 0, client.right, Density()}, GetSysColor(COLOR_WINDOWFRAME));
  for (size_t i = 0; i < state->keys.size(); ++i) {
    const SoftKey& key = state->keys[i];
    if (key.state & TBSTATE_HIDDEN)
      continue;
    RECT area = KeyRect(bar, static_cast<int>(i));
    // Starts below the frame line, so that the highlight does not paint over it.
    area.top += Density();
    bool pressed = state->pressed == static_cast<int>(i);
    if (pressed)
      FillColor(hdc, area, GetSysColor(COLOR_HIGHLIGHT));
    // Disabled wins over pressed when choosing the colour.
    COLORREF color = GetSysColor(!IsUsable(key) ? COLOR_GRAYTEXT : pressed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    DrawTextColored(hdc, key.text, area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
                    color, InterfaceFont(true));
  }
  EndPaint(bar, &paint);
}

void SetPressed(HWND bar, BarState* state, int index) {
  if (state->pressed == index)
    return;
  state->pressed = index;
  InvalidateRect(bar, nullptr, FALSE);
  // Paints at once, so that the highlight is visible before Activate enters the menu's own message
  // loop.
  UpdateWindow(bar);
}

// A soft key: its command to the owner, or its pop-up menu first.
void Activate(HWND bar, BarState* state, int index) {
  if (index < 0 || index >= static_cast<int>(state->keys.size()) || !IsUsable(state->keys[index]))
    return;
  // Copied along with the owner, because messages handled while the pop-up is open can change the
  // keys or destroy the bar.
  SoftKey key = state->keys[static_cast<size_t>(index)];
  HWND owner = state->owner;
  UINT command = static_cast<UINT>(key.command);
  if (key.popup) {
    SetPressed(bar, state, index);
    RECT area;
    GetWindowRect(bar, &area);
    TPMPARAMS keepClear{sizeof(TPMPARAMS), area};
    // The chosen id is returned here instead of being sent by the menu. The menu's bottom edge
    // sits on the bar's top, flush left for the first key and flush right for the second.
    UINT flags = TPM_RETURNCMD | TPM_BOTTOMALIGN | (index == 0 ? TPM_LEFTALIGN : TPM_RIGHTALIGN);
    command = static_cast<UINT>(TrackPopupMenuEx(key.popup, flags, index == 0 ? area.left : area.right, area.top,
                                                 owner, &keepClear));
    // The bar may be gone after the menu closes, so the old state pointer is not used again.
    if (IsWindow(bar))
      SetPressed(bar, StateOf<BarState>(bar), -1);
  }
  // Zero means the menu was dismissed or the key has no command. Posting lets this call finish
  // before the owner acts.
  if (command && IsWindow(owner))
    PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void HotKey(HWND bar, BarState* state, WPARAM wParam, LPARAM lParam) {
  UINT key = HIWORD(lParam);
  bool keyUp = (LOWORD(lParam) & MOD_KEYUP) != 0;
  if (key == VK_TSOFT1 || key == VK_TSOFT2) {
    // Soft keys act on the press; their release is swallowed.
    if (!keyUp)
      Activate(bar, state, key == VK_TSOFT1 ? 0 : 1);
    return;
  }
  // Uses find, since indexing the map would add an empty entry for each key that passes.
  auto found = state->overrides.find(key);
  UINT flags = found == state->overrides.end() ? 0 : found->second;
  // The two bits work independently: NOTIFY alone sends the key to both owner and focus, both bits
  // together to the owner only, and no bits to the focus only.
  if (flags & SHMBOF_NOTIFY)
    PostMessageW(state->owner, WM_HOTKEY, wParam, lParam);
  if (!(flags & SHMBOF_NODEFAULT))
    PassKeyToFocus(key, keyUp);
}

// Returns the first match when two keys share a command, and -1 when none has it.
int FindKey(const BarState& state, WPARAM command) {
  for (size_t i = 0; i < state.keys.size(); ++i) {
    if (static_cast<WPARAM>(state.keys[i].command) == command)
      return static_cast<int>(i);
  }
  return -1;
}

// Changes only the fields named in the mask. The key is found by its old command, before
// TBIF_COMMAND replaces it.
LRESULT SetKeyInfo(HWND bar, BarState* state, WPARAM command, const TBBUTTONINFOW* info) {
  int index = FindKey(*state, command);
  if (index < 0 || !info || info->cbSize < sizeof(TBBUTTONINFOW))
    return FALSE;
  SoftKey& key = state->keys[static_cast<size_t>(index)];
  if ((info->dwMask & TBIF_TEXT) && info->pszText)
    key.text = info->pszText;
  if (info->dwMask & TBIF_COMMAND)
    key.command = info->idCommand;
  if (info->dwMask & TBIF_STATE)
    key.state = info->fsState;
  if (info->dwMask & TBIF_STYLE)
    key.style = info->fsStyle;
  if (info->dwMask & TBIF_IMAGE)
    key.image = info->iImage;
  if (info->dwMask & TBIF_LPARAM)
    key.data = info->lParam;
  InvalidateRect(bar, nullptr, FALSE);
  return TRUE;
}

// Fails with -1 because 0 is the valid index of the first key.
LRESULT GetKeyInfo(const BarState& state, WPARAM command, TBBUTTONINFOW* info) {
  int index = FindKey(state, command);
  if (index < 0 || !info || info->cbSize < sizeof(TBBUTTONINFOW))
    return -1;
  const SoftKey& key = state.keys[static_cast<size_t>(index)];
  if (info->dwMask & TBIF_TEXT && info->pszText && info->cchText > 0) {
    // cchText includes the terminator: a size of 5 and a text of 7 characters copy 4 characters
    // and a null.
    size_t copied = std::min(key.text.size(), static_cast<size_t>(info->cchText - 1));
    std::copy(key.text.begin(), key.text.begin() + static_cast<ptrdiff_t>(copied), info->pszText);
    info->pszText[copied] = 0;
  }
  if (info->dwMask & TBIF_COMMAND)
    info->idCommand = key.command;
  if (info->dwMask & TBIF_STATE)
    info->fsState = key.state;
  if (info->dwMask & TBIF_STYLE)
    info->fsStyle = key.style;
  if (info->dwMask & TBIF_IMAGE)
    info->iImage = key.image;
  if (info->dwMask & TBIF_LPARAM)
    info->lParam = key.data;
  return index;
}

LRESULT EnableKey(HWND bar, BarState* state, WPARAM command, bool enable) {
  int index = FindKey(*state, command);
  if (index < 0)
    return FALSE;
  BYTE& keyState = state->keys[static_cast<size_t>(index)].state;
  keyState = enable ? (keyState | TBSTATE_ENABLED) : (keyState & ~TBSTATE_ENABLED);
  InvalidateRect(bar, nullptr, FALSE);
  return TRUE;
}

LRESULT OverrideKey(BarState* state, WPARAM key, LPARAM lParam) {
  UINT mask = LOWORD(lParam);
  UINT value = HIWORD(lParam);
  UINT& flags = state->overrides[static_cast<UINT>(key)];
  // Only bits in the mask change: flags 01 with mask 11 and value 10 become 10. A cleared entry
  // stays in the map as 0.
  flags = (flags & ~mask) | (value & mask);
  KeysChanged();
  return TRUE;
}

LRESULT HandleBarMessage(HWND bar, BarState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TB_SETBUTTONINFOW: return SetKeyInfo(bar, state, wParam, reinterpret_cast<const TBBUTTONINFOW*>(lParam));
    case TB_GETBUTTONINFOW: return GetKeyInfo(*state, wParam, reinterpret_cast<TBBUTTONINFOW*>(lParam));
    case TB_ENABLEBUTTON: return EnableKey(bar, state, wParam, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: {
      int index = FindKey(*state, wParam);
      return index >= 0 && (state->keys[static_cast<size_t>(index)].state & TBSTATE_ENABLED);
    }
    case SHCMBM_GETMENU: return reinterpret_cast<LRESULT>(state->menu);
    case SHCMBM_GETSUBMENU: {
      // Here the command comes in lParam, while SHCMBM_SETSUBMENU takes it in wParam.
      int index = FindKey(*state, static_cast<WPARAM>(lParam));
      return index < 0 ? 0 : reinterpret_cast<LRESULT>(state->keys[static_cast<size_t>(index)].popup);
    }
    case SHCMBM_SETSUBMENU: {
      int index = FindKey(*state, wParam);
      if (index < 0)
        return 0;
      // The replaced menu is handed back, not destroyed.
      HMENU previous = state->keys[static_cast<size_t>(index)].popup;
      state->keys[static_cast<size_t>(index)].popup = reinterpret_cast<HMENU>(lParam);
      return reinterpret_cast<LRESULT>(previous);
    }
    case SHCMBM_OVERRIDEKEY: return OverrideKey(state, wParam, lParam);
    default: return 0;
  }
}

int KeyAt(HWND bar, LPARAM lParam) {
  RECT client;
  GetClientRect(bar, &client);
  // The signed cast matters during capture: 6 pixels left of the bar arrives as 65530 and must
  // count as -6, the left key.
  return static_cast<short>(LOWORD(lParam)) < client.right / 2 ? 0 : 1;
}

LRESULT CALLBACK BarProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  BarState* state = StateOf<BarState>(bar);
  // True for messages sent during creation, before the state is attached, and for those after
  // WM_DESTROY.
  if (!state)
    return DefWindowProcW(bar, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: Paint(bar, state); return 0;
    // Paint fills the whole background itself, so erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;  // a tap leaves the owner active
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int index = KeyAt(bar, lParam);
      // A bar can have fewer than two keys, so the tapped half may have none.
      if (index < static_cast<int>(state->keys.size()) && IsUsable(state->keys[static_cast<size_t>(index)])) {
        SetCapture(bar);
        SetPressed(bar, state, index);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      // Read before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so resets pressed to
      // -1.
      int index = state->pressed;
      if (GetCapture() == bar)
        ReleaseCapture();
      SetPressed(bar, state, -1);
      // Sliding to the other key before lifting the stylus triggers neither.
      if (index >= 0 && KeyAt(bar, lParam) == index)
        Activate(bar, state, index);
      return 0;
    }
    case WM_CAPTURECHANGED: SetPressed(bar, state, -1); return 0;
    case WM_HOTKEY: HotKey(bar, state, wParam, lParam); return 0;
    case WM_DESTROY:
      // The bar leaves the list and loses its state pointer before the state is freed, so later
      // messages cannot reach freed memory. KeysChanged comes last, when the list no longer counts
      // this bar.
      Bars().Remove(bar);
      SetStateOf(bar, nullptr);
      if (state->menu)
        DestroyMenu(state->menu);
      delete state;
      KeysChanged();
      return 0;
    default:
      if ((message >= TB_ENABLEBUTTON && message <= TB_SETBUTTONINFOW) ||
          (message >= SHCMBM_SETSUBMENU && message <= SHCMBM_OVERRIDEKEY))
        return HandleBarMessage(bar, state, message, wParam, lParam);
      return DefWindowProcW(bar, message, wParam, lParam);
  }
}

// A listed handle may be stale or reused by another window. The class check keeps foreign window
// data from being read as a BarState; a failed name query leaves an empty name, which does not
// match.
BarState* BarStateOf(HWND bar) {
  WCHAR className[16] = {};
  GetClassNameW(bar, className, 16);
  return lstrcmpW(className, kBarClass) == 0 ? StateOf<BarState>(bar) : nullptr;
}

// Walks up the owner chain, starting with the window itself.
bool Owns(HWND owner, HWND window) {
  for (HWND each = window; each; each = GetWindow(each, GW_OWNER)) {
    if (each == owner)
      return true;
  }
  return false;
}

}  // namespace

HWND ActiveMenuBar() {
  std::vector<HWND> bars = Bars().All();
  HWND active = GetActiveWindow();
  HWND newestShown = nullptr;
  // Goes from newest to oldest, so the newer of two shown bars with the same owner wins. With a
  // dialog of the older bar's owner active, that older bar is chosen over a newer unrelated one.
  for (auto each = bars.rbegin(); each != bars.rend(); ++each) {
    if (!IsWindowVisible(*each))
      continue;
    if (!newestShown)
      newestShown = *each;
    BarState* state = BarStateOf(*each);
    if (state && active && (state->owner == active || Owns(state->owner, active)))
      return *each;
  }
  return newestShown;
}

bool AnyBarExists() {
  return !Bars().All().empty();
}

bool AnyBarOverridesBack() {
  for (HWND bar : Bars().All()) {
    BarState* state = BarStateOf(bar);
    if (!state)
      continue;
    auto found = state->overrides.find(VK_TBACK);
    // An entry whose bits were all cleared does not count as an override.
    if (found != state->overrides.end() && found->second)
      return true;
  }
  return false;
}

}  // namespace platform::shell

namespace platform::user {

void RegisterMenuBarClass() {
  RegisterSystemClass(platform::shell::kBarClass, platform::shell::BarProc);
}

}  // namespace platform::user

using namespace platform::shell;

// ------------------------------------------------------------ SHCreateMenuBar
BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Cleared early, so that later failures leave no stale handle with the caller.
  info->hwndMB = nullptr;
  platform::user::EnsureSystemClasses();
  BarState* state = new (std::nothrow) BarState;
  if (!state) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  state->owner = info->hwndParent;
  bool read = true;
  if (info->dwFlags & SHCMBF_EMPTYBAR)
    read = true;
  else if (!(info->dwFlags & SHCMBF_HMENU) &&
           FindResourceW(info->hInstRes, MAKEINTRESOURCEW(info->nToolBarId), RT_RCDATA))
    read = ReadResourceKeys(info->hInstRes, info->nToolBarId, state);
  else
    read = ReadMenuKeys(info->hInstRes, info->nToolBarId, state);
  // Reading can fail after the menu was loaded, so both menu and state are released.
  if (!read) {
    if (state->menu)
      DestroyMenu(state->menu);
    delete state;
    return FALSE;
  }
  int height = GetSystemMetrics(SM_CYMENU);
  // The parent becomes the owner of this pop-up window, so destroying it destroys the bar too.
  HWND bar = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, kBarClass, nullptr, WS_POPUP, 0,
                             GetSystemMetrics(SM_CYSCREEN) - height, GetSystemMetrics(SM_CXSCREEN), height,
                             info->hwndParent, nullptr, info->hInstRes, nullptr);
  // The state was not attached yet, so BarProc has not freed it and it must be freed here.
  if (!bar) {
    if (state->menu)
      DestroyMenu(state->menu);
    delete state;
    return FALSE;
  }
  platform::user::SetStateOf(bar, state);
  Bars().Add(bar);
  KeysChanged();
  if (!(info->dwFlags & SHCMBF_HIDDEN)) {
    ShowWindow(bar, SW_SHOWNOACTIVATE);
    InvalidateRect(bar, nullptr, TRUE);
  }
  info->hwndMB = bar;
  return TRUE;
}

// ------------------------------------------------------------ SHFindMenuBar
HWND SHFindMenuBar(HWND owner) {
  // Searches oldest first and also finds hidden bars.
  for (HWND bar : Bars().All()) {
    BarState* state = BarStateOf(bar);
    if (state && state->owner == owner)
      return bar;
  }
  return nullptr;
}
