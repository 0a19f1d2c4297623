// Power: the idle time-outs after which the device turns its screen off and
// suspends, and the timers that activity resets. The values live in the
// device registry (HKEY_CURRENT_USER "ControlPanel\Power", seconds), so
// every process of the device sees the same.
#pragma once

#include "win/types.h"

#define SPI_SETBATTERYIDLETIMEOUT 251
#define SPI_GETBATTERYIDLETIMEOUT 252
#define SPI_SETEXTERNALIDLETIMEOUT 253
#define SPI_GETEXTERNALIDLETIMEOUT 254

#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// The power actions above: a set takes the seconds in uiParam (0 = never)
// and, with SPIF_SENDCHANGE, posts WM_SETTINGCHANGE (wParam = the action)
// to every top-level window of the device; a get writes a DWORD of seconds
// to pvParam. Other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define SystemParametersInfo SystemParametersInfoW

// Tells the device the user is active, so that it does not suspend.
void SystemIdleTimerReset(void);
