// Kernel: handles, threads, synchronisation, time, memory.
#pragma once

#include "win/error.h"
#include "win/types.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define STILL_ACTIVE 259u

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// ---- Handles -----------------------------------------------------------------

BOOL CloseHandle(HANDLE handle);

// ---- Threads ------------------------------------------------------------------

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

// The platform's scheduling levels: 0 is the most urgent.
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, DWORD stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
[[noreturn]] void ExitThread(DWORD exitCode);
// There is no safe way to stop a thread from outside on this host: the thread
// is left to run out, its handle is signalled at once with exitCode.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
HANDLE GetCurrentThread();  // pseudo handle, valid only in the calling thread
HANDLE GetCurrentProcess();
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
BOOL SetThreadPriority(HANDLE thread, int priority);  // advisory on this host
int GetThreadPriority(HANDLE thread);
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start; wraps every 49.7 days, so compare
// differences (now - then), never absolute values.
DWORD GetTickCount();

// ---- Requests to end from the host ---------------------------------------------

// Ctrl+C (SIGINT), the program's terminal closed (SIGHUP), the host shutting
// down or asking it to end (SIGTERM). A handler runs on a thread of the
// platform, the last added first; one that answers TRUE takes the request
// over and the program ends by itself. With no handler that does, or at a
// second request, the program ends at once, by the signal. A signal the
// program was started to ignore stays ignored.
#define CTRL_C_EVENT 0
#define CTRL_CLOSE_EVENT 2
#define CTRL_SHUTDOWN_EVENT 6

typedef BOOL(WINAPI* PHANDLER_ROUTINE)(DWORD ctrlType);

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

// ---- Version ------------------------------------------------------------------

#define VER_PLATFORM_WIN32_CE 3

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;  // set by the caller to the record's size
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *LPOSVERSIONINFOW;
typedef OSVERSIONINFOW OSVERSIONINFO;
typedef LPOSVERSIONINFOW LPOSVERSIONINFO;

// The device's operating system version; FALSE (ERROR_INVALID_PARAMETER)
// unless the record's size is set.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
#define GetVersionEx GetVersionExW

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
#define TLS_MINIMUM_AVAILABLE 64
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// ---- Critical sections ----------------------------------------------------------

// Recursive: the owning thread may enter again and leaves as often as it
// entered. The storage holds the host's lock; nobody else touches it.
typedef struct _CRITICAL_SECTION {
  DWORD OwnerThread;     // 0 when free
  DWORD RecursionCount;  // times the owner entered
  alignas(16) unsigned char LockStorage[64];
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);

// ---- Events, mutexes, semaphores, waits ------------------------------------------

// Named objects are shared within the process under their exact
// (case-sensitive) name; a create call that finds the name opens the object
// and sets ERROR_ALREADY_EXISTS.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting right now (one of them for an auto-reset
// event) and leaves the event non-signalled.
BOOL PulseEvent(HANDLE event);
#define CreateEvent CreateEventW
#define OpenEvent OpenEventW
#define EVENT_ALL_ACCESS 0x001F0003u
#define EVENT_MODIFY_STATE 0x00000002u
#define SYNCHRONIZE 0x00100000u

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);
#define CreateMutex CreateMutexW

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
#define CreateSemaphore CreateSemaphoreW

// Does not dispatch messages.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- Interlocked ------------------------------------------------------------------

inline LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *target equals comparand; returns the previous value.
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

// ---- Debug output ----------------------------------------------------------------

// Writes the text to the host's standard error as UTF-8.
void OutputDebugStringW(LPCWSTR text);
#define OutputDebugString OutputDebugStringW

// ---- Time ---------------------------------------------------------------------------

// FILETIME counts 100-nanosecond intervals since 1601-01-01; system times
// are UTC. "Now" is the device clock and local times are in the device's
// zone: the host's clock and time zone (TZ) unless the device has its own
// setting (vocel/deviceclock.h).
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME localTime);
void GetSystemTimeAsFileTime(LPFILETIME fileTime);
// Fails with ERROR_INVALID_PARAMETER for a field out of range (wDayOfWeek is
// not read).
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Fills wDayOfWeek (0 = Sunday); fails for times from 0x8000000000000000 on.
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
// Shift by the zone's offset in effect at that instant (daylight saving
// included), so a file time shows as the clock on the wall showed it.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
LONG CompareFileTime(const FILETIME* first, const FILETIME* second);  // -1, 0 or 1

// ---- Memory --------------------------------------------------------------------------

#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_GENERATE_EXCEPTIONS 0x00000004u
#define HEAP_ZERO_MEMORY 0x00000008u
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010u

// One process heap; blocks remember their size (HeapSize).
HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);
// Null (the block unchanged) when it cannot grow; HEAP_ZERO_MEMORY clears
// the grown part.
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
size_t HeapSize(HANDLE heap, DWORD flags, LPCVOID block);

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

// Local memory is fixed here: the handle is the block's address.
HLOCAL LocalAlloc(UINT flags, size_t bytes);
// Moves the block only with LMEM_MOVEABLE; otherwise it fails when the block
// cannot change its size in place.
HLOCAL LocalReAlloc(HLOCAL block, size_t bytes, UINT flags);
HLOCAL LocalFree(HLOCAL block);  // null on success
size_t LocalSize(HLOCAL block);

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_TOP_DOWN 0x00100000u
#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

// Reservations start on 64 KB boundaries and cover whole pages. Committed
// pages read as zero the first time; decommitted ones lose their contents.
LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect);
// MEM_RELEASE takes the reservation's base and size 0.
BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType);

// --- system message texts ------------------------------------------------------

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define ERROR_MR_MID_NOT_FOUND 317L

// The system's text of messageId into buffer (at most size characters with
// the NUL) for FORMAT_MESSAGE_FROM_SYSTEM; the length, or 0 with
// ERROR_MR_MID_NOT_FOUND for a code the system has no text for. Inserts
// are never expanded; source and arguments are ignored.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* arguments);
