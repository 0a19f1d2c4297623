#include "app/transport/SingleInstance.h"

#include <vocel/devicemutex.h>

#include "foundation/ErrorStack.h"
#include "resources/resource.h"

#include <cstdlib>
#include <cstring>

namespace {

const WCHAR kLockPrefix[] = u"Instance lock of ";
constexpr int kLockNameChars = 128;

}  // namespace

SingleInstance::SingleInstance(DWORD patienceMs) : m_lock(nullptr), m_held(FALSE), m_patienceMs(patienceMs) {}

SingleInstance::~SingleInstance() {
  Release();
  delete m_lock;
}

StartRole SingleInstance::HandOverToRunningInstance(const WCHAR* appId, const WCHAR* commandLine) {
  const bool lockedOut = TakeLock(appId);
  // Looked for even after the patience ran out: the other start may have
  // made its window and not yet let go.
  HWND running = FindWindowW(appId, nullptr);
  if (!running && lockedOut) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_STILL_STARTING);
    return StartRole::kOtherStillStarting;
  }
  if (!running)
    return StartRole::kRunAsInstance;  // the lock stays held
  Release();
  HandOver(running, commandLine);
  return StartRole::kHandedOver;
}

// Without a lock (it could not be opened) the look-up runs unguarded; a
// lock that is there but could not be taken in time is another start's.
bool SingleInstance::TakeLock(const WCHAR* appId) {
  WCHAR lockName[kLockNameChars];
  wcscpy(lockName, kLockPrefix);
  wcsncat(lockName, appId ? appId : u"", kLockNameChars - wcslen(lockName) - 1);
  bool existed = false;
  if (!m_lock)
    m_lock = device::NamedMutex::Open(lockName, &existed);
  if (!m_lock || m_held)
    return false;
  m_held = m_lock->Acquire(m_patienceMs);
  return !m_held;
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
    BringForwardWithOpenDialog(running);
}

void SingleInstance::Release() {
  if (m_lock && m_held)
    m_lock->Release();
  m_held = FALSE;
}


// SetForegroundWindow with the lowest bit set brings the window's topmost
// owned window (an open dialog) forward in its place.
BOOL BringForwardWithOpenDialog(HWND window) {
  return SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(window) | 1));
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
