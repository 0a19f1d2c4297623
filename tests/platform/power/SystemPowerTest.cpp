// Switching the device on and off: SetSystemPowerState by state and name,
// the power key, the device tool, and what the device's windows are told.

#include "support/DeviceTool.h"

#include <gtest/gtest.h>
#include <vocel/devicepower.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using device::PowerState;

// The state to start from, the name and flags to pass, then the expected return code and state. In
// a refused row the state after equals the state before.
struct PowerCase {
  const char* name;
  PowerState before;
  const char16_t* stateName;
  DWORD flags;
  DWORD result;
  PowerState after;
};

class SystemPowerState : public testing::TestWithParam<PowerCase> {};

TEST_P(SystemPowerState, SwitchesByFlagOrName) {
  ASSERT_TRUE(device::SetPowerState(GetParam().before));
  EXPECT_EQ(SetSystemPowerState(GetParam().stateName, GetParam().flags, 0), GetParam().result);
  EXPECT_EQ(device::CurrentPowerState(), GetParam().after);
}

// NameOn passes the name "on" together with the suspend flag and ends in On, so a name wins over
// the flags. The suspend and off flags both lead to Suspended. Two flags at once are refused, not
// resolved in favour of one.
INSTANTIATE_TEST_SUITE_P(
    States, SystemPowerState,
    testing::Values(
        PowerCase{"OnFlag", PowerState::Suspended, nullptr, POWER_STATE_ON, ERROR_SUCCESS, PowerState::On},
        PowerCase{"SuspendFlag", PowerState::On, nullptr, POWER_STATE_SUSPEND, ERROR_SUCCESS, PowerState::Suspended},
        PowerCase{"OffFlag", PowerState::On, nullptr, POWER_STATE_OFF, ERROR_SUCCESS, PowerState::Suspended},
        PowerCase{"OnWhileOn", PowerState::On, nullptr, POWER_STATE_ON, ERROR_SUCCESS, PowerState::On},
        PowerCase{"NameAnyCase", PowerState::On, u"Suspend", 0, ERROR_SUCCESS, PowerState::Suspended},
        PowerCase{"NameOn", PowerState::Suspended, u"on", POWER_STATE_SUSPEND, ERROR_SUCCESS, PowerState::On},
        PowerCase{"IdleNotAState", PowerState::On, nullptr, POWER_STATE_IDLE, ERROR_INVALID_PARAMETER,
                  PowerState::On},
        PowerCase{"TwoFlags", PowerState::On, nullptr, POWER_STATE_ON | POWER_STATE_OFF, ERROR_INVALID_PARAMETER,
                  PowerState::On},
        PowerCase{"UnknownName", PowerState::Suspended, u"hibernate", 0, ERROR_INVALID_PARAMETER,
                  PowerState::Suspended}),
    [](const testing::TestParamInfo<PowerCase>& info) { return std::string(info.param.name); });

// Links the window procedure to the test's local list. It must point to a live list as long as a
// PowerListener window can receive messages.
std::vector<WPARAM>* s_told = nullptr;

LRESULT CALLBACK PowerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_POWERBROADCAST)
    s_told->push_back(wParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST(SystemPower, WindowsAreToldOfEachChangeAndThePowerKeySwitchesOff) {
  std::vector<WPARAM> told;
  s_told = &told;
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = PowerProc;
  windowClass.lpszClassName = u"PowerListener";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, u"PowerListener", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // Empties the queue without blocking: PeekMessageW returns false once nothing is waiting, so a
  // missing notice fails the comparison instead of hanging the test.
  auto pump = [] {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
  };

  keybd_event(VK_OFF, 0, KEYEVENTF_SILENT, 0);
  // The state is checked only after the release, so the test covers a whole key stroke and not
  // which half of it switches the device.
  keybd_event(VK_OFF, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
  EXPECT_EQ(device::CurrentPowerState(), PowerState::Suspended);
  // The device is already suspended: the call succeeds, but the list must still hold just the one
  // notice from the key.
  EXPECT_EQ(SetSystemPowerState(nullptr, POWER_STATE_SUSPEND, 0), static_cast<DWORD>(ERROR_SUCCESS));
  pump();
  EXPECT_EQ(told, (std::vector<WPARAM>{PBT_APMSUSPEND})) << "no notice when nothing changes";

  // From another process, as a person would.
  testing_support::ToolRun run = testing_support::RunDeviceTool({"power", "state"});
  // The tool's word for Suspended is "off".
  EXPECT_EQ(run.output, "off\n");
  ASSERT_EQ(testing_support::RunDeviceTool({"power", "on"}).exitCode, 0);
  EXPECT_EQ(device::CurrentPowerState(), PowerState::On);
  pump();
  // The list is not cleared in between, so the first notice stays and the resume follows it. The
  // change came from another process and still reached this window.
  EXPECT_EQ(told, (std::vector<WPARAM>{PBT_APMSUSPEND, PBT_APMRESUMESUSPEND}));
  EXPECT_EQ(testing_support::RunDeviceTool({"power", "sideways"}).exitCode, 2);
  // The window goes before the pointer is cleared, so PowerProc cannot be called with a null list.
  DestroyWindow(window);
  s_told = nullptr;
}

}  // namespace
