// Switching the device on and off. The state lives in the run folder
// (vocel/devicepower.h), so every process of the device sees it; screens go
// dark while it is off.


#include <vocel/devicepower.h>

#include <windows.h>

namespace {

bool StateOfName(LPCWSTR name, device::PowerState* state) {
  if (_wcsicmp(name, u"on") == 0) {
    *state = device::PowerState::On;
    return true;
  }
  if (_wcsicmp(name, u"off") == 0 || _wcsicmp(name, u"suspend") == 0) {
    *state = device::PowerState::Suspended;
    return true;
  }
  return false;
}

bool StateOfFlags(DWORD flags, device::PowerState* state) {
  if (flags == POWER_STATE_ON) {
    *state = device::PowerState::On;
    return true;
  }
  if (flags == POWER_STATE_OFF || flags == POWER_STATE_SUSPEND || flags == POWER_STATE_CRITICAL) {
    *state = device::PowerState::Suspended;
    return true;
  }
  return false;
}

}  // namespace

namespace device {

bool SwitchPower(PowerState state) {
  if (CurrentPowerState() == state)
    return true;
  if (!SetPowerState(state))
    return false;
  PostMessageW(HWND_BROADCAST, WM_POWERBROADCAST, state == PowerState::On ? PBT_APMRESUMESUSPEND : PBT_APMSUSPEND,
               0);
  return true;
}

}  // namespace device

// ---- SetSystemPowerState ----
DWORD SetSystemPowerState(LPCWSTR psState, DWORD StateFlags, DWORD) {
  device::PowerState state;
  if (psState ? !StateOfName(psState, &state) : !StateOfFlags(StateFlags, &state))
    return ERROR_INVALID_PARAMETER;
  return device::SwitchPower(state) ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}
