// Kernel: handles, threads, synchronisation, time, memory.
#pragma once

#include "win/error.h"
#include "win/types.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

BOOL CloseHandle(HANDLE handle);

DWORD GetCurrentThreadId();
