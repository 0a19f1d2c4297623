// Notification LEDs: the device has one, whose state lives in the device
// root (vocel/deviceled.h).

#include <nled.h>
#include <windows.h>
#include <vocel/deviceled.h>

// ---- NLedSetDevice ----
BOOL NLedSetDevice(UINT nDeviceId, void* pInput) {
  const NLED_SETTINGS_INFO* settings = static_cast<const NLED_SETTINGS_INFO*>(pInput);
  if (nDeviceId != NLED_SETTINGS_INFO_ID || !settings || settings->LedNum != 0 || settings->OffOnBlink < 0 ||
      settings->OffOnBlink > 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const device::LedState kStates[] = {device::LedState::Off, device::LedState::On, device::LedState::Blink};
  if (!device::SetLedState(kStates[settings->OffOnBlink])) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
