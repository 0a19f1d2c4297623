// The Bluetooth radio ("BthUtil.dll"): off, on and connectable, or on and
// discoverable. Both calls answer 0 (ERROR_SUCCESS) or an error code.
#pragma once

#include <windows.h>

constexpr DWORD BTH_POWER_OFF = 0;
constexpr DWORD BTH_CONNECTABLE = 1;
constexpr DWORD BTH_DISCOVERABLE = 2;

int BthGetMode(DWORD* mode);
int BthSetMode(DWORD mode);
