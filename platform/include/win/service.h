// The service manager: libraries that run in the device's service host
// process, registered under HKEY_LOCAL_MACHINE "Services\<name>":
//   "Dll"     REG_SZ    the library: a file name (looked up in the service
//                       host's program folder, then "\Windows") or a full
//                       path in one of those two folders
//   "Prefix"  REG_SZ    1-8 letters or digits; the library exports
//                       <Prefix>_Init and optionally <Prefix>_Deinit
//   "Index"   REG_DWORD the device name is <Prefix><Index>: ("CWD0:")
//   "Context" REG_DWORD handed to <Prefix>_Init
//   "Order"   REG_DWORD the boot step activates services in this order
// "Keep", "DisplayName" and "Description" are read by nobody here.
//
// A service library exports, with C linkage:
//   DWORD_PTR <Prefix>_Init(DWORD_PTR context)  0 = failure: it is unloaded
//   BOOL <Prefix>_Deinit(DWORD_PTR deviceContext)  gets what _Init returned
// Both run on the service host's one thread. These functions are also
// "coredll.dll" exports, for programs that look them up by name.
#pragma once

#include "win/types.h"

// Activates the registered service: loads its library in the service host
// (started when none runs) and calls its _Init. A service that already runs
// answers its handle again without loading it twice. Null on failure, with
// the last error: ERROR_FILE_NOT_FOUND (no such registration),
// ERROR_INVALID_DATA (no "Dll" or a bad "Prefix"), ERROR_ACCESS_DENIED (a
// library outside the two folders), ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND
// (no <Prefix>_Init), ERROR_DLL_INIT_FAILED (_Init answered 0),
// ERROR_ALREADY_EXISTS (another service has its device name),
// ERROR_SERVICE_NOT_ACTIVE (no service host could be started).
HANDLE ActivateService(LPCWSTR lpszDevKey, DWORD dwClientInfo);
// The handle of the running service with the device name "<Prefix><Index>:";
// the other two arguments must be null. INVALID_HANDLE_VALUE when none runs.
HANDLE GetServiceHandle(LPWSTR szPrefix, LPWSTR szDllName, DWORD* pdwDllBuf);
// Calls the service's _Deinit and unloads its library. FALSE with
// ERROR_INVALID_HANDLE for a handle of no running service.
BOOL DeregisterService(HANDLE hDevice);
