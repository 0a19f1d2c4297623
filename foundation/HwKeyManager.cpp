/*
 * Keeps a table of keys and their commands, and turns raw key messages into press and release
 * reports for one target window. Init finds the platform function and empties the table, Load
 * fills it, and SetTargetWindow takes effect only after both. The application buttons hold the
 * first fifteen rows in key order, so the code can index them directly; other keys follow in added
 * rows. A grabbed application button arrives as a hot key, another key as a plain key-down, and
 * both end with WM_KEYUP. AssignKey and UnassignKey change only the table, so hot keys have to be
 * brought in line afterwards.
 */
#include "foundation/HwKeyManager.h"

#include <cstring>
#include <new>

#include "foundation/ButtonsDialog.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

namespace {

const WCHAR kHwKeysValue[] = u"HwKeys";
const WCHAR kCoreLibrary[] = u"coredll.dll";
const WCHAR kUnregisterFunction[] = u"UnregisterFunc1";

// Keys that always reach the focus: the shell uses them itself.
constexpr UINT kKeyThatPasses = 0x84;
constexpr UINT kActionKey = 0x86;
// The wParam of WM_SETTINGCHANGE that makes the shell take its buttons back.
constexpr WPARAM kAppButtonChange = 0xE4;
// "App Button" and " %d" need this much room.
constexpr int kAppButtonNameChars = 17;

bool IsAppButton(UINT vk) {
  return vk >= kFirstAppButton && vk < kFirstAppButton + kAppButtonCount;
}

}  // namespace

HwKeyManager* CreateHwKeyManager() {
  return new (std::nothrow) HwKeyManager;
}

HwKeyManager::HwKeyManager()
    : m_target(nullptr),
      m_unregisterFunc(nullptr),
      m_appKeyPath(nullptr),
      m_passThroughKeys(nullptr),
      m_captureAll(0),
      m_enabled(1) {}

HwKeyManager::~HwKeyManager() {
  delete[] m_appKeyPath;
}

void HwKeyManager::Release() {
  delete this;
}

BOOL HwKeyManager::Init() {
  // A function set earlier, such as through SetUnregisterFunction, is kept. The platform loads
  // coredll into each process, so its handle is there without LoadLibrary.
  if (!m_unregisterFunc) {
    HMODULE core = GetModuleHandleW(kCoreLibrary);
    if (core)
      m_unregisterFunc = reinterpret_cast<UnregisterFunc1Function>(GetProcAddressW(core, kUnregisterFunction));
  }
  m_table.Clear();
  m_captureAll = 0;
  return TRUE;
}

void HwKeyManager::ResetToAppButtons() {
  m_table.Clear();
  HwKeyEntry* rows = m_table.Add(kAppButtonCount);
  if (!rows)
    return;  // no memory: the table stays empty and every message passes
  for (UINT i = 0; i < kAppButtonCount; ++i)
    rows[i].vk = kFirstAppButton + i;
}

// A stored table counts only with the fifteen application buttons in their
// rows; anything else is replaced whole.
static bool HasAppButtonRows(const HwKeyRecord* records, DWORD count) {
  if (count < kAppButtonCount)
    return false;
  // RowOfKey indexes these rows without checking their vk, so row 0 must hold 0xC1, row 1 0xC2,
  // and so on to 0xCF in row 14.
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (records[i].vk != kFirstAppButton + i)
      return false;
  }
  return true;
}

BOOL HwKeyManager::Load(const WCHAR* appKeyPath, const UINT* passThroughKeys) {
  m_passThroughKeys = passThroughKeys;
  if (!appKeyPath)
    return FALSE;
  WCHAR* copy = CopyText(appKeyPath);
  if (!copy)
    return FALSE;
  delete[] m_appKeyPath;
  m_appKeyPath = copy;
  m_table.Clear();

  HKEY key;
  DWORD size = 0;
  HwKeyRecord* records = nullptr;
  DWORD count = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_appKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    // The first query asks only for the size, which must be whole records: 120 bytes give 15,
    // while 124 leave a remainder of 4 and are refused.
    if (RegQueryValueExW(key, kHwKeysValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0 &&
        size % sizeof(HwKeyRecord) == 0) {
      count = size / sizeof(HwKeyRecord);
      records = new (std::nothrow) HwKeyRecord[count];
      if (records && RegQueryValueExW(key, kHwKeysValue, nullptr, nullptr, reinterpret_cast<BYTE*>(records),
                                      &size) != ERROR_SUCCESS)
        count = 0;  // a failed second read discards the table
    }
    RegCloseKey(key);
  }
  const bool accepted = records && HasAppButtonRows(records, count);
  if (accepted) {
    HwKeyEntry* rows = m_table.Add(static_cast<int>(count));
    for (DWORD i = 0; rows && i < count; ++i)
      rows[i] = HwKeyEntry{records[i].vk, records[i].command, 0, 0};
  }
  delete[] records;
  if (accepted && m_table.count)
    return TRUE;
  ResetToAppButtons();
  return FALSE;
}

BOOL HwKeyManager::Save() {
  if (!m_appKeyPath)
    return FALSE;
  // An empty table is not written, so a stored value survives. It also means that a null from
  // CopyAssignments below can only be lack of memory.
  if (m_table.count == 0)
    return TRUE;
  int count = 0;
  HwKeyRecord* records = CopyAssignments(&count);
  if (!records)
    return FALSE;
  HKEY key;
  LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_appKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueExW(key, kHwKeysValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(records),
                            static_cast<DWORD>(count * sizeof(HwKeyRecord)));
    RegCloseKey(key);
  }
  delete[] records;
  return result == ERROR_SUCCESS;
}

// Application buttons are found by position: 0xC3 is row 2. A table too short for them gives null.
// The pointer holds only until rows are added or removed.
HwKeyEntry* HwKeyManager::RowOfKey(UINT vk) {
  if (IsAppButton(vk))
    return m_table.count >= static_cast<int>(kAppButtonCount) ? &m_table.items[vk - kFirstAppButton] : nullptr;
  for (int i = kAppButtonCount; i < m_table.count; ++i) {
    if (m_table.items[i].vk == vk)
      return &m_table.items[i];
  }
  return nullptr;
}

// Replaces the command in the key's row, or appends a row for another key. A button not yet
// grabbed still goes to the shell until GrabAssigned runs.
void HwKeyManager::AssignKey(UINT vk, DWORD command) {
  if (HwKeyEntry* row = RowOfKey(vk)) {
    row->command = command;
    return;
  }
  if (IsAppButton(vk))
    return;  // no table
  // The table holds the user's assignments: one that cannot grow keeps them.
  if (HwKeyEntry* added = m_table.AddKeeping(1))
    *added = HwKeyEntry{vk, command, 0, 0};
}

void HwKeyManager::UnassignKey(UINT vk) {
  HwKeyEntry* row = RowOfKey(vk);
  if (!row)
    return;
  // An application button loses only its command, because removing the row would shift those that
  // RowOfKey finds by position.
  if (IsAppButton(vk)) {
    row->command = 0;
    return;
  }
  const int index = static_cast<int>(row - m_table.items);
  // Closes the gap: in a table of 18, removing row 15 moves the 18 - 15 - 1 = 2 rows behind it.
  memmove(row, row + 1, (m_table.count - index - 1) * sizeof(HwKeyEntry));
  --m_table.count;
}

BOOL HwKeyManager::GetCommandForKey(UINT vk, DWORD* command) {
  const HwKeyEntry* row = RowOfKey(vk);
  if (!row || !row->command)
    return FALSE;
  *command = row->command;
  return TRUE;
}

BOOL HwKeyManager::GetKeyForCommand(DWORD command, UINT* vk) {
  if (!IsActive())
    return FALSE;
  for (int i = 0; i < m_table.count; ++i) {
    if (m_table.items[i].command == command) {
      *vk = m_table.items[i].vk;
      return TRUE;
    }
  }
  return FALSE;
}

// Each command first loses its present keys and then gets its default. When two entries name the
// same default key the later one takes it, as AssignKey overwrites; a defaultKey of 0 leaves the
// command without a key.
BOOL HwKeyManager::SetDefaults(const ButtonCommand* commands, int count) {
  if (!commands || !IsActive())
    return FALSE;
  for (int i = 0; i < count; ++i) {
    UINT vk = 0;
    // Each unassignment takes the command off one key, so this ends.
    while (GetKeyForCommand(commands[i].command, &vk))
      UnassignKey(vk);
    if (commands[i].defaultKey)
      AssignKey(commands[i].defaultKey, commands[i].command);
  }
  return TRUE;
}

void HwKeyManager::GrabKey(UINT vk) {
  HwKeyEntry* row = IsAppButton(vk) ? RowOfKey(vk) : nullptr;
  if (!row || !m_unregisterFunc)
    return;
  // The shell holds these buttons itself, so its registration has to go before RegisterHotKey can
  // succeed. The key code doubles as the hot key id, which is why OnHotKey can read the key from
  // wParam.
  m_unregisterFunc(MOD_WIN, vk);
  RegisterHotKey(m_target, static_cast<int>(vk), MOD_WIN, vk);
  row->grabbed = 1;
  row->pressed = 0;
}

void HwKeyManager::ReleaseKey(UINT vk) {
  HwKeyEntry* row = IsAppButton(vk) ? RowOfKey(vk) : nullptr;
  if (!row)
    return;
  UnregisterHotKey(m_target, static_cast<int>(vk));
  row->grabbed = 0;
  row->pressed = 0;
  // Comes after UnregisterHotKey, since the shell cannot take a key that is still registered here.
  // It is posted, so a slow window cannot hold up the caller.
  PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, kAppButtonChange, 0);
}

HWND HwKeyManager::SetTargetWindow(HWND window) {
  const HWND previous = m_target;
  if (!IsActive())
    return previous;
  // Hot keys belong to a window, so they are dropped while m_target still names the old one;
  // GrabKey then registers them for the new one. It also clears pressed, so a button held during
  // the change reports no release.
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (m_table.items[i].grabbed)
      UnregisterHotKey(m_target, static_cast<int>(m_table.items[i].vk));
  }
  m_target = window;
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (m_table.items[i].grabbed)
      GrabKey(m_table.items[i].vk);
  }
  return previous;
}

void HwKeyManager::ClearPressed() {
  for (int i = 0; i < m_table.count; ++i)
    m_table.items[i].pressed = 0;
}

void HwKeyManager::GrabAll() {
  if (!IsActive())
    return;
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (!m_table.items[i].grabbed)
      GrabKey(m_table.items[i].vk);
  }
  m_captureAll = 1;
}

void HwKeyManager::ReleaseAll() {
  if (!IsActive())
    return;
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (m_table.items[i].grabbed)
      ReleaseKey(m_table.items[i].vk);
  }
  m_captureAll = 0;
}

void HwKeyManager::GrabAssigned() {
  if (!IsActive())
    return;
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (m_table.items[i].command && !m_table.items[i].grabbed)
      GrabKey(m_table.items[i].vk);
  }
}

void HwKeyManager::ReleaseUnassigned() {
  if (!IsActive())
    return;
  m_captureAll = 0;
  for (UINT i = 0; i < kAppButtonCount; ++i) {
    if (!m_table.items[i].command && m_table.items[i].grabbed)
      ReleaseKey(m_table.items[i].vk);
  }
}

// *dialog is the ButtonsDialog as a Dialog*, so that callers that know only
// the framework's dialogs can run and delete it.
BOOL HwKeyManager::CreateAssignDialog(void** dialog, HWND parent, const ButtonCommand* commands, int count,
                                      int pageMode, DWORD reserved, HIMAGELIST imageList) {
  if (!dialog)
    return FALSE;
  Dialog* made = new (std::nothrow) ButtonsDialog(parent, commands, count, this, pageMode, reserved, imageList);
  *dialog = made;
  return made != nullptr;
}

HwKeyRecord* HwKeyManager::CopyAssignments(int* count) const {
  *count = 0;
  if (m_table.count == 0)
    return nullptr;
  HwKeyRecord* records = new (std::nothrow) HwKeyRecord[m_table.count];
  if (!records)
    return nullptr;
  for (int i = 0; i < m_table.count; ++i)
    records[i] = HwKeyRecord{m_table.items[i].vk, m_table.items[i].command};
  *count = m_table.count;
  return records;
}

BOOL HwKeyManager::RestoreAssignments(const HwKeyRecord* records, int count) {
  if (!records || count < 0 || !HasAppButtonRows(records, static_cast<DWORD>(count)) ||
      m_table.count < static_cast<int>(kAppButtonCount))
    return FALSE;
  // Hot key registrations outlive the exchange of rows and the copy knows nothing of them, so
  // their flags are saved here and put back below.
  BYTE grabbed[kAppButtonCount];
  for (UINT i = 0; i < kAppButtonCount; ++i)
    grabbed[i] = m_table.items[i].grabbed;
  // The storage is kept: the copy came from this table, which never shrinks
  // its storage, so Add does not have to grow it.
  m_table.count = 0;
  HwKeyEntry* rows = m_table.Add(count);
  if (!rows) {
    ResetToAppButtons();
    return FALSE;
  }
  for (int i = 0; i < count; ++i) {
    const BYTE wasGrabbed = i < static_cast<int>(kAppButtonCount) ? grabbed[i] : 0;
    rows[i] = HwKeyEntry{records[i].vk, records[i].command, wasGrabbed, 0};
  }
  // With the old flags in place, buttons that lost their command go back to the shell and those
  // that gained one are taken. This also ends the capture started by GrabAll.
  ReleaseUnassigned();
  GrabAssigned();
  return TRUE;
}

void HwKeyManager::Enable(BOOL on) {
  // Key-ups pass unseen while disabled, so a flag left set would make the next press look like a
  // repeat.
  if (!on)
    ClearPressed();
  m_enabled = on ? 1 : 0;
}

void HwKeyManager::ReportRelease(HwKeyEntry* row) {
  // Flag and command are settled before the call, because the target may change the table while it
  // handles the message, and row could then be stale.
  row->pressed = 0;
  const DWORD command = row->command;
  // An unhandled release becomes a command: 1205 is 0x04B5, so wParam is 0x066604B5.
  if (!SendMessageW(m_target, kHwKeyReleased, row->vk, command))
    PostMessageW(m_target, WM_COMMAND, (command & 0xFFFF) | kHwKeyCommandMark, 0);
}

BOOL HwKeyManager::PassThrough(const MSG* message) {
  // The posted copy comes back with the target as its window and passes here; without this test it
  // would be posted again without end.
  if (message->hwnd == m_target)
    return TRUE;
  PostMessageW(m_target, message->message, message->wParam, message->lParam);
  return FALSE;
}

// An application button's press: its release comes as WM_KEYUP.
BOOL HwKeyManager::OnHotKey(const MSG* message) {
  const UINT vk = static_cast<UINT>(message->wParam);
  HwKeyEntry* row = IsAppButton(vk) ? RowOfKey(vk) : nullptr;
  if (!row || (!row->command && !m_captureAll) || row->pressed)
    return TRUE;  // repeats reach the window unchanged
  row->pressed = 1;
  SendMessageW(m_target, kHwKeyPressed, vk, row->command);
  return FALSE;
}

BOOL HwKeyManager::OnKeyDown(const MSG* message) {
  const UINT vk = static_cast<UINT>(message->wParam);
  // Application buttons pass because their press is reported from WM_HOTKEY.
  if (vk == kKeyThatPasses || vk == kActionKey || IsAppButton(vk))
    return TRUE;
  HwKeyEntry* row = nullptr;
  for (int i = kAppButtonCount; i < m_table.count; ++i) {
    if (m_table.items[i].vk == vk && m_table.items[i].command)
      row = &m_table.items[i];
  }
  if (!row && !m_captureAll)
    return TRUE;
  if (row) {
    if (row->pressed)
      return FALSE;  // auto-repeat is swallowed
    row->pressed = 1;
  }
  SendMessageW(m_target, kHwKeyPressed, vk, row ? row->command : 0);
  return FALSE;
}

BOOL HwKeyManager::OnKeyUp(const MSG* message) {
  const UINT vk = static_cast<UINT>(message->wParam);
  if (vk == kKeyThatPasses || vk == kActionKey)
    return TRUE;
  HwKeyEntry* row = nullptr;
  if (IsAppButton(vk)) {
    row = RowOfKey(vk);
    // A release counts only after a reported press, so one that follows ClearPressed passes on.
    if (!row || (!row->command && !m_captureAll) || !row->pressed)
      return TRUE;
  } else {
    for (int i = kAppButtonCount; i < m_table.count && !row; ++i) {
      if (m_table.items[i].vk == vk && m_table.items[i].command && m_table.items[i].pressed)
        row = &m_table.items[i];
    }
    if (!row)
      return TRUE;
  }
  ReportRelease(row);
  return FALSE;
}

BOOL HwKeyManager::PreTranslateMessage(const MSG* message) {
  if (!message || !m_enabled || !m_unregisterFunc || !m_target || m_table.count < static_cast<int>(kAppButtonCount))
    return TRUE;
  if (message->message != WM_HOTKEY && message->message != WM_KEYDOWN && message->message != WM_KEYUP)
    return TRUE;
  // Checked before the assignments, so a listed key that is also assigned is redirected and its
  // command not reported. Comparing wParam works for hot keys too, whose id is the key code.
  if (m_passThroughKeys) {
    for (const UINT* key = m_passThroughKeys; *key; ++key) {
      if (*key == message->wParam)
        return PassThrough(message);
    }
  }
  switch (message->message) {
    case WM_HOTKEY:
      return OnHotKey(message);
    case WM_KEYDOWN:
      return OnKeyDown(message);
    default:
      return OnKeyUp(message);
  }
}

BOOL GetKeyName(UINT vk, WCHAR* out, int size) {
  if (!out || size <= 0)
    return FALSE;
  // Digits and letters have key codes equal to their characters, so 0x35 gives "5"; the star and
  // hash keys need the mapping below.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || vk == 0x77 || vk == 0x78) {
    if (size < 2)
      return FALSE;
    out[0] = vk == 0x77 ? u'*' : vk == 0x78 ? u'#' : static_cast<WCHAR>(vk);
    out[1] = 0;
    return TRUE;
  }
  UINT id = 0;
  switch (vk) {
    case VK_RETURN:
    case kActionKey: id = IDS_KEY_ACTION; break;
    case VK_UP: id = IDS_KEY_UP; break;
    case VK_DOWN: id = IDS_KEY_DOWN; break;
    case VK_LEFT: id = IDS_KEY_LEFT; break;
    case VK_RIGHT: id = IDS_KEY_RIGHT; break;
    default: break;
  }
  if (id)
    return LoadResString(id, out, size) != nullptr;
  if (!IsAppButton(vk) || size < kAppButtonNameChars)
    return FALSE;
  WCHAR name[kAppButtonNameChars];
  LoadResString(IDS_KEY_APP_BUTTON, name, kAppButtonNameChars);
  // Numbers start at 1: 0xC1 - 0xC0 = 1, up to 15 for 0xCF.
  swprintf(out, size, u"%s %d", name, static_cast<int>(vk - 0xC0));
  return TRUE;
}
