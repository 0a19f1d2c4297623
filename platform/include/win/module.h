// Modules (the program, plug-in libraries, language modules loaded as data
// files), processes and the program's entry point.
//
// Module names are device paths. A name without a leading "\" is looked up in
// the program's folder, then in "\Windows". "coredll.dll", "note_prj.dll" and
// "aygshell.dll" are the platform's own libraries: always loaded, offering
// the exports the platform registers for them.
#pragma once

#include "win/error.h"
#include "win/kernel.h"
#include "win/types.h"

typedef INT_PTR (*FARPROC)();

// LoadLibraryExW flags. A data-file module is read into memory, not run: it
// serves only as a source of resources.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002

// Loading a module that is already loaded adds a reference and answers the
// same handle; FreeLibrary unloads it when the last reference goes.
// Failures: ERROR_MOD_NOT_FOUND (no such file), ERROR_BAD_EXE_FORMAT (not a
// loadable library).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
// Exports are looked up by name, or by ordinal (a value below 0x10000),
// which only the platform's own libraries answer. ERROR_PROC_NOT_FOUND when
// the module does not define the name or ordinal.
FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName);
// Null names the program. A name finds a module that is already loaded (by
// its file name or its full device path), else null.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
// The module's device path. A short buffer gets the path cut to nSize - 1
// characters and a NUL; the result is then nSize with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetProcAddress GetProcAddressW
#define GetModuleHandle GetModuleHandleW
#define GetModuleFileName GetModuleFileNameW

// Processes.

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program and returns at once. As on this platform, the command
// line holds the arguments only and reaches the new program's WinMain
// exactly as given. Without lpApplicationName the program is the first token
// of lpCommandLine (in double quotes when it holds blanks) and the rest is
// the command line. The program's name is found like a library's, with
// ".exe" added when it has no extension. hProcess (and hThread, a second
// handle to the same process) is signalled when the program ends. Only
// lpApplicationName, lpCommandLine and lpProcessInformation are used.
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// STILL_ACTIVE while the process runs, then its exit code: the low 8 bits
// of what it returned (the host keeps no more), or 128 + the signal that
// ended it.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// Waits until a program that CreateProcessW started waits for input with
// nothing left to do (its first GetMessageW, WaitMessage or
// MsgWaitForMultipleObjects(Ex) that finds its queue empty) or has ended:
// 0 then (at once for every later call), WAIT_TIMEOUT after dwMilliseconds,
// WAIT_FAILED for a handle that is no such program.
DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds);

#define CreateProcess CreateProcessW

// The program's entry point, defined by each program and called by the
// platform with the program's module and its command line (arguments only).
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
