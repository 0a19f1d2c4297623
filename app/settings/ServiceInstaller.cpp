/*
 * Registers the call service in the registry, has coredll.dll activate it, and puts a shortcut to
 * a starter program into the start-up folder; removal undoes these steps. The class holds no state
 * of its own: the steps meet only through the registry key and the shortcut file. The registration
 * has to be written before the activation, and the shortcut comes last, once the service is known
 * to run. On removal, whether the key is still there helps decide if the shortcut goes.
 */
#include "app/settings/ServiceInstaller.h"

#include <shlobj.h>

#include "foundation/ErrorStack.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"

namespace {

const WCHAR kServicesKey[] = u"Services";
const WCHAR kServiceName[] = u"Callward";
const WCHAR kServicePrefix[] = u"CWD";
const WCHAR kCoreLibrary[] = u"coredll.dll";
const WCHAR kStarterProgram[] = u"Callwardkick.exe";
const WCHAR kStarterShortcut[] = u"\\Callwardkick.lnk";

// The addresses from GetProcAddressW are cast to these types unchecked, so each must match the
// signature of the coredll.dll function it stands for.
typedef HANDLE (*ActivateServiceFunction)(LPCWSTR name, DWORD clientInfo);
typedef HANDLE (*GetServiceHandleFunction)(LPWSTR prefix, LPWSTR dllName, DWORD* dllBuffer);
typedef BOOL (*DeregisterServiceFunction)(HANDLE service);

// The count the shortcut always carries, whatever the path's length: the
// shell reads it leniently, and stored shortcuts already hold it.
const WCHAR kShortcutFormat[] = u"69#\"%s\"";

// TRUE in the shell call makes a missing start-up folder. The length test leaves room for the
// final NUL, so path needs MAX_PATH characters and receives at most 259.
BOOL StartupShortcutPath(WCHAR* path) {
  WCHAR folder[MAX_PATH];
  if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_STARTUP, TRUE) ||
      wcslen(folder) + wcslen(kStarterShortcut) >= MAX_PATH)
    return FALSE;
  swprintf(path, MAX_PATH, u"%s%s", folder, kStarterShortcut);
  return TRUE;
}

}  // namespace

BOOL FormatStarterShortcut(const WCHAR* programPath, char* out, int outBytes, int* length) {
  WCHAR starter[MAX_PATH];
  const WCHAR* separator = programPath ? wcsrchr(programPath, u'\\') : nullptr;
  if (!separator)
    return FALSE;
  // The count includes the backslash: for "\Apps\Rec.exe" it is 6, the starter becomes
  // "\Apps\Callwardkick.exe" and the text 69#"\Apps\Callwardkick.exe".
  const size_t folderChars = static_cast<size_t>(separator - programPath) + 1;
  if (folderChars + wcslen(kStarterProgram) >= MAX_PATH)
    return FALSE;
  // Copying exactly folderChars characters writes no NUL; the wcscpy behind them ends the string.
  wcsncpy(starter, programPath, folderChars);
  wcscpy(starter + folderChars, kStarterProgram);
  // The format adds 5 characters to a path of at most 259, so 264 and the NUL fit into the 268.
  WCHAR text[MAX_PATH + 8];
  swprintf(text, MAX_PATH + 8, kShortcutFormat, starter);
  const size_t bytes = wcstombs(out, text, static_cast<size_t>(outBytes));
  // wcstombs answers -1 for a character it cannot convert, and the full buffer size when no room
  // was left for the NUL; both are refused, so a cut path is never handed out.
  if (bytes == static_cast<size_t>(-1) || bytes >= static_cast<size_t>(outBytes))
    return FALSE;
  *length = static_cast<int>(bytes);
  return TRUE;
}

void ServiceInstaller::RegisterService() {
  RegKey key(kServicesKey, HKEY_LOCAL_MACHINE);
  if (!key.Open(kServiceName, TRUE))
    return;
  key.SetString(u"Dll", u"Callward.dll");
  key.SetString(u"Prefix", kServicePrefix);
  key.SetDword(u"Order", 0);
  key.SetDword(u"Keep", 1);
  // Index 0 and the prefix form the device name "CWD0:" that DeactivateCallService looks up; they
  // have to change together.
  key.SetDword(u"Index", 0);
  key.SetDword(u"Context", 0);
  key.SetString(u"DisplayName", u"Tarvo Vocello Services");
  key.SetString(u"Description", u"");
  key.Flush();
}

void ServiceInstaller::DeleteServiceKey() {
  RegKey key(kServicesKey, HKEY_LOCAL_MACHINE);
  key.DeleteSubKey(kServiceName);
}

// A failed activation leaves nothing behind: the registration would make the
// boot step try again at every start.
BOOL ServiceInstaller::ActivateCallService(const WCHAR* serviceName) {
  HMODULE core = LoadLibraryW(kCoreLibrary);
  if (!core) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CALL_SERVICE, u"%s (%d)", serviceName,
                                static_cast<int>(GetLastError()));
    return FALSE;
  }
  // The activation finds the service's DLL through this registration, so the key must exist first.
  RegisterService();
  BOOL activated = FALSE;
  // This code is reported when coredll.dll has no ActivateService; otherwise the call's own error
  // replaces it.
  DWORD error = ERROR_PROC_NOT_FOUND;
  auto activate = reinterpret_cast<ActivateServiceFunction>(GetProcAddressW(core, u"ActivateService"));
  if (activate) {
    activated = activate(serviceName, 0) != nullptr;
    // Read at once, because FreeLibrary and later calls may change the thread's last error.
    error = GetLastError();
  }
  FreeLibrary(core);
  if (!activated) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CALL_SERVICE, u"%s (%d)", serviceName,
                                static_cast<int>(error));
    DeleteServiceKey();
  }
  return activated;
}

BOOL ServiceInstaller::DeactivateCallService(const WCHAR* prefix) {
  HMODULE core = LoadLibraryW(kCoreLibrary);
  if (!core)
    return FALSE;
  WCHAR deviceName[16];
  // The prefix "CWD" gives "CWD0:". The 16 characters hold a prefix of up to 13, the "0:" and the
  // NUL.
  swprintf(deviceName, 16, u"%s0:", prefix);
  BOOL deregistered = FALSE;
  auto getHandle = reinterpret_cast<GetServiceHandleFunction>(GetProcAddressW(core, u"GetServiceHandle"));
  auto deregister = reinterpret_cast<DeregisterServiceFunction>(GetProcAddressW(core, u"DeregisterService"));
  HANDLE service = getHandle ? getHandle(deviceName, nullptr, nullptr) : nullptr;
  // Null (no lookup function or no service) and INVALID_HANDLE_VALUE both count as no running
  // service.
  if (service && service != INVALID_HANDLE_VALUE && deregister) {
    deregister(service);
    deregistered = TRUE;
  }
  FreeLibrary(core);
  // The registration goes even when no service was found, so that the next start does not load it
  // again.
  DeleteServiceKey();
  return deregistered;
}

void ServiceInstaller::CreateStarterShortcut() {
  WCHAR path[MAX_PATH];
  WCHAR program[MAX_PATH];
  char bytes[MAX_PATH * 2];
  int length = 0;
  // A result of 0 means failure and one of MAX_PATH a cut path; neither may end up in the
  // shortcut.
  const DWORD programChars = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (!StartupShortcutPath(path) || programChars == 0 || programChars >= MAX_PATH ||
      !FormatStarterShortcut(program, bytes, sizeof bytes, &length))
    return;
  DeleteFileW(path);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  DWORD written = 0;
  // length leaves out the NUL, so the file ends with the closing quote.
  WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

void ServiceInstaller::DeleteStarterShortcut() {
  WCHAR path[MAX_PATH];
  if (StartupShortcutPath(path))
    DeleteFileW(path);
}

BOOL ServiceInstaller::Install() {
  if (!ActivateCallService(kServiceName))
    return FALSE;
  CreateStarterShortcut();
  return TRUE;
}

// The shortcut goes with the registration, also when no service ran: it
// would only try to activate a service that is no longer registered.
BOOL ServiceInstaller::Remove() {
  const BOOL deregistered = DeactivateCallService(kServicePrefix);
  RegKey key(kServicesKey, HKEY_LOCAL_MACHINE);
  // The key is opened without being created, as a test. When coredll.dll could not be loaded, the
  // registration is still there, and the shortcut stays with it.
  if (deregistered || !key.Open(kServiceName, FALSE))
    DeleteStarterShortcut();
  return deregistered;
}
