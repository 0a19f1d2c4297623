/*
 * Edits one key's entry in the shell's key table and switches the device on through a function
 * looked up at run time. Mapping, restoring and checking each open the entry by its formatted name
 * and work on its default value, the command. The first two then flush the registry and broadcast
 * a change, in that order, so the shell rereads finished values.
 */
#include "app/settings/SystemIntegration.h"

#include "foundation/RegKey.h"

namespace {

const WCHAR kKeysKey[] = u"Software\\Microsoft\\Shell\\Keys";
const WCHAR kWindowClassValue[] = u"WndCls";
const WCHAR kButtonWindowValue[] = u"BtnWnd";
const WCHAR kResetCommandValue[] = u"ResetCmd";
const WCHAR kCoreLibrary[] = u"coredll.dll";
// The wParam of the WM_SETTINGCHANGE that makes the shell reread its table.
constexpr WPARAM kAppButtonChange = 0xE4;
constexpr DWORD kPowerStateOn = 0x00010000;
// Key-table texts are read into buffers of a path's size.
constexpr DWORD kCommandChars = MAX_PATH;

typedef DWORD (*SetSystemPowerStateFunction)(LPCWSTR name, DWORD state, DWORD options);

BOOL OpenKeyEntry(UINT vk, RegKey* key, BOOL create) {
  WCHAR name[8];
  FormatHardwareKeyName(vk, name, 8);
  return key->Open(name, create);
}

// The quoted module path that starts a command of this program.
BOOL QuotedProgramPath(WCHAR* out) {
  WCHAR program[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  // Two quotes and the terminating null must fit too: at most 257 characters of path make 259 with
  // quotes, and the null fills the 260.
  if (length == 0 || length >= MAX_PATH - 2)
    return FALSE;
  swprintf(out, MAX_PATH, u"\"%s\"", program);
  return TRUE;
}

void TellShell() {
  PostMessageW(HWND_BROADCAST, WM_SETTINGCHANGE, kAppButtonChange, 0);
}

}  // namespace

void FormatHardwareKeyName(UINT vk, WCHAR* out, int outChars) {
  swprintf(out, outChars, u"40%2x", vk);
}

BOOL SetPowerOn() {
  // Looked up on the first call only; a null result is kept as well, so later calls fail without
  // searching again.
  static SetSystemPowerStateFunction s_setPowerState = [] {
    HMODULE core = GetModuleHandleW(kCoreLibrary);
    return core ? reinterpret_cast<SetSystemPowerStateFunction>(GetProcAddressW(core, u"SetSystemPowerState"))
                : nullptr;
  }();
  if (!s_setPowerState)
    return FALSE;
  s_setPowerState(nullptr, kPowerStateOn, 0);
  return TRUE;
}

BOOL MapHardwareKey(UINT vk, const WCHAR* arguments) {
  WCHAR quoted[MAX_PATH];
  WCHAR command[MAX_PATH * 2];
  RegKey key(kKeysKey, HKEY_LOCAL_MACHINE);
  if (!QuotedProgramPath(quoted) || !OpenKeyEntry(vk, &key, TRUE))
    return FALSE;
  swprintf(command, MAX_PATH * 2, u"%s %s", quoted, arguments ? arguments : u"");
  if (!key.SetString(nullptr, command) || !key.SetString(kWindowClassValue, u"") ||
      !key.SetDword(kButtonWindowValue, 0))
    return FALSE;
  key.Flush();
  TellShell();
  return TRUE;
}

void RestoreHardwareKey(UINT vk) {
  WCHAR command[kCommandChars];
  RegKey key(kKeysKey, HKEY_LOCAL_MACHINE);
  // Without a stored reset command the present mapping stays as it is and the shell is not told.
  if (!OpenKeyEntry(vk, &key, TRUE) || !key.QueryString(kResetCommandValue, command, kCommandChars))
    return;
  key.SetString(nullptr, command);
  key.Flush();
  TellShell();
}

BOOL IsKeyMappedToProgram(UINT vk) {
  WCHAR quoted[MAX_PATH];
  WCHAR command[kCommandChars];
  RegKey key(kKeysKey, HKEY_LOCAL_MACHINE);
  if (!QuotedProgramPath(quoted) || !OpenKeyEntry(vk, &key, FALSE) ||
      !key.QueryString(nullptr, command, kCommandChars))
    return FALSE;
  // Only the start is compared, so any arguments match. The closing quote is part of it, so a
  // longer path that begins alike does not.
  return wcsncmp(command, quoted, wcslen(quoted)) == 0;
}
