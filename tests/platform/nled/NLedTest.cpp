// The notification LED: set through NLedSetDevice, kept by the device, shown
// by the device tool.

#include <gtest/gtest.h>
#include <nled.h>
#include <windows.h>
#include <vocel/deviceled.h>

#include "support/DeviceTool.h"

namespace {

// Sets the LED through NLedSetDevice and checks the outcome in the device's own state and in the
// text the device tool prints. SetLed fills the settings and hands back the call's result
// unchanged; ToolShows runs the tool and returns its output for comparison. Both tests work on one
// state kept by the device, so the order of the sets decides what the later checks expect.
BOOL SetLed(UINT id, UINT led, INT offOnBlink) {
  NLED_SETTINGS_INFO settings = {};
  settings.LedNum = led;
  settings.OffOnBlink = offOnBlink;
  return NLedSetDevice(id, &settings);
}

std::string ToolShows() {
  const testing_support::ToolRun run = testing_support::RunDeviceTool({"led"});
  EXPECT_EQ(0, run.exitCode);
  return run.output;
}

TEST(NLed, TheDeviceKeepsTheStateAndTheToolShowsIt) {
  EXPECT_EQ(device::LedState::Off, device::CurrentLedState());
  EXPECT_EQ("off\n", ToolShows());
  ASSERT_TRUE(SetLed(NLED_SETTINGS_INFO_ID, 0, 2));
  EXPECT_EQ(device::LedState::Blink, device::CurrentLedState());
  EXPECT_EQ("blink\n", ToolShows());
  ASSERT_TRUE(SetLed(NLED_SETTINGS_INFO_ID, 0, 1));
  EXPECT_EQ("on\n", ToolShows());
  ASSERT_TRUE(SetLed(NLED_SETTINGS_INFO_ID, 0, 0));
  EXPECT_EQ(device::LedState::Off, device::CurrentLedState());
}

TEST(NLed, RefusesWhatTheDeviceLacksAndKeepsTheState) {
  // Starts from Blink because two of the refused rows carry 0: had such a call still been applied,
  // the LED would read Off at the end.
  ASSERT_TRUE(SetLed(NLED_SETTINGS_INFO_ID, 0, 2));
  const struct {
    UINT id;
    UINT led;
    INT offOnBlink;
  } refused[] = {{NLED_COUNT_INFO_ID, 0, 0}, {NLED_SETTINGS_INFO_ID, 1, 0}, {NLED_SETTINGS_INFO_ID, 0, 3},
                 {NLED_SETTINGS_INFO_ID, 0, -1}};
  for (const auto& row : refused) {
    // Clears the error so that a code left by the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(SetLed(row.id, row.led, row.offOnBlink));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  EXPECT_FALSE(NLedSetDevice(NLED_SETTINGS_INFO_ID, nullptr));
  EXPECT_EQ(device::LedState::Blink, device::CurrentLedState());
}

}  // namespace
