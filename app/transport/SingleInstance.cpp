#include "app/transport/SingleInstance.h"

#include <vocel/devicemutex.h>

#include <cstdlib>
#include <cstring>

namespace {

const WCHAR kLockPrefix[] = u"Instance lock of ";
constexpr int kLockNameChars = 128;

// SetForegroundWindow with the lowest bit set brings the window's topmost
// owned window (an open dialog) forward with it.
HWND WithOwnedPopups(HWND window) {
  return reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1);
}

}  // namespace

SingleInstance::SingleInstance() : m_lock(nullptr), m_held(FALSE) {}

SingleInstance::~SingleInstance() {
  Release();
  delete m_lock;
}

BOOL SingleInstance::HandOverToRunningInstance(const WCHAR* appId, const WCHAR* commandLine) {
  WCHAR lockName[kLockNameChars];
  wcscpy(lockName, kLockPrefix);
  wcsncat(lockName, appId ? appId : u"", kLockNameChars - wcslen(lockName) - 1);
  bool existed = false;
  if (!m_lock)
    m_lock = device::NamedMutex::Open(lockName, &existed);
  if (m_lock && !m_held)
    m_held = m_lock->Acquire(0xFFFFFFFFu);

  HWND running = FindWindowW(appId, nullptr);
  if (!running)
    return FALSE;  // this process becomes the instance; the lock stays held
  Release();
  HandOver(running, commandLine);
  return TRUE;
}

BOOL SingleInstance::HandOverToWindowOf(const WCHAR* appId, const WCHAR* commandLine) {
  HWND running = FindWindowW(appId, nullptr);
  if (!running)
    return FALSE;
  HandOver(running, commandLine);
  return TRUE;
}

void SingleInstance::HandOver(HWND running, const WCHAR* commandLine) {
  if (commandLine && commandLine[0])
    ForwardCommandLine(running, commandLine);
  else
    SetForegroundWindow(WithOwnedPopups(running));
}

void SingleInstance::Release() {
  if (m_lock && m_held)
    m_lock->Release();
  m_held = FALSE;
}


BOOL ForwardCommandLine(HWND window, const WCHAR* commandLine) {
  const size_t chars = wcslen(commandLine) + 1;
  WCHAR* copy = static_cast<WCHAR*>(malloc(chars * sizeof(WCHAR)));
  if (!copy)
    return FALSE;
  memcpy(copy, commandLine, chars * sizeof(WCHAR));
  COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = static_cast<DWORD>(chars * sizeof(WCHAR));
  data.lpData = copy;
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  free(copy);
  return TRUE;
}

BOOL ReadForwardedCommandLine(const COPYDATASTRUCT* data, WCHAR* out, int outChars) {
  if (!out || outChars < 1)
    return FALSE;
  out[0] = 0;
  if (!data || !data->lpData || data->cbData < sizeof(WCHAR))
    return FALSE;
  const WCHAR* text = static_cast<const WCHAR*>(data->lpData);
  size_t available = data->cbData / sizeof(WCHAR);
  if (available > static_cast<size_t>(outChars - 1))
    available = static_cast<size_t>(outChars - 1);
  size_t length = 0;
  while (length < available && text[length])
    ++length;
  memcpy(out, text, length * sizeof(WCHAR));
  out[length] = 0;
  return TRUE;
}
