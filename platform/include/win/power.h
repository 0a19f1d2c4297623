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
// Not an action of SystemParametersInfoW: the wParam of the WM_SETTINGCHANGE
// broadcast that tells the shell its hardware-key table changed.
#define SPI_APPBUTTONCHANGE 0xE4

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

// The device's power states. On and off are what a handheld has: "off"
// (also suspend and critical) keeps the programs running with the screen
// dark, and an event (a key, a notification, SetSystemPowerState) switches
// it on again.
#define POWER_STATE_ON 0x00010000u
#define POWER_STATE_OFF 0x00020000u
#define POWER_STATE_CRITICAL 0x00040000u
#define POWER_STATE_BOOT 0x00080000u
#define POWER_STATE_IDLE 0x00100000u
#define POWER_STATE_SUSPEND 0x00200000u
#define POWER_STATE_RESET 0x00800000u
#define POWER_FORCE 0x00001000u

// Every top-level window of the device is posted this when the power state
// changes: wParam PBT_APMSUSPEND before it goes off, PBT_APMRESUMESUSPEND
// when it is on again.
#define WM_POWERBROADCAST 0x0218
#define PBT_APMSUSPEND 0x0004
#define PBT_APMRESUMESUSPEND 0x0007

// Switches the device by state name ("on", "off", "suspend"; any case) or,
// without one, by the POWER_STATE_ flag. ERROR_SUCCESS (also when the device
// is in that state already), ERROR_INVALID_PARAMETER for other states.
// Also a "coredll.dll" export. Pressing the key VK_OFF switches the device
// off the same way.
DWORD SetSystemPowerState(LPCWSTR psState, DWORD StateFlags, DWORD Options);
