// Notification LEDs: the device's one LED (number 0) switched off, on or
// blinking.
#pragma once

#include "win/types.h"

#define NLED_COUNT_INFO_ID 0
#define NLED_SUPPORTS_INFO_ID 1
#define NLED_SETTINGS_INFO_ID 2

typedef struct _NLED_SETTINGS_INFO {
  UINT LedNum;
  INT OffOnBlink;  // 0 off, 1 on, 2 blink
  LONG TotalCycleTime;
  LONG OnTime;
  LONG OffTime;
  INT MetaCycleOn;
  INT MetaCycleOff;
} NLED_SETTINGS_INFO, *PNLED_SETTINGS_INFO;

// With NLED_SETTINGS_INFO_ID and an NLED_SETTINGS_INFO: sets the LED. The
// state is the device's, so every process (and the device tool) sees it.
// FALSE with ERROR_INVALID_PARAMETER for another id, a null input, an LED
// number the device lacks or an unknown OffOnBlink.
BOOL NLedSetDevice(UINT nDeviceId, void* pInput);
