// Power: idle time-outs kept in the registry, idle timers, and named
// events shared by the processes of the device.

#include "platform/DevicePeer.h"
#include "platform/user/WindowFixture.h"

#include <aygshell.h>
#include <gtest/gtest.h>
#include <vocel/power.h>
#include <windows.h>

namespace {

// Checks idle time-outs set through SystemParametersInfoW, the recorded resets of the idle timers,
// and named events that cross process borders. A time-out is followed from the set to a fresh
// read, to its registry value and to the message a window receives. The event tests pair this
// process with a helper program and depend on who creates, signals and closes the event first.
DWORD Get(UINT action) {
  // A value none of the tests expects, so a call that succeeds without writing is noticed.
  DWORD seconds = 0xDEAD;
  EXPECT_TRUE(SystemParametersInfoW(action, 0, &seconds, 0));
  return seconds;
}

class PowerTimeouts : public user_test::WindowFixture {};

TEST_F(PowerTimeouts, AreKeptInTheRegistryAndAnnounced) {
  EXPECT_EQ(Get(SPI_GETBATTERYIDLETIMEOUT), 180u);
  EXPECT_EQ(Get(SPI_GETEXTERNALIDLETIMEOUT), 0u);
  HWND window = MakeWindow();
  // This set asks for SPIF_SENDCHANGE and the next does not; the single announcement counted below
  // rests on that difference.
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETBATTERYIDLETIMEOUT, 32000, nullptr, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE));
  ASSERT_TRUE(SystemParametersInfoW(SPI_SETEXTERNALIDLETIMEOUT, 60, nullptr, SPIF_UPDATEINIFILE));
  EXPECT_EQ(Get(SPI_GETBATTERYIDLETIMEOUT), 32000u);
  EXPECT_EQ(Get(SPI_GETEXTERNALIDLETIMEOUT), 60u);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Power", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD stored = 0;
  DWORD size = sizeof stored;
  EXPECT_EQ(RegQueryValueExW(key, u"BattPowerOff", nullptr, nullptr, reinterpret_cast<BYTE*>(&stored), &size), 0);
  EXPECT_EQ(stored, 32000u);
  RegCloseKey(key);

  Pump();
  int announced = 0;
  for (const auto& entry : m_log.Entries()) {
    if (entry.window == window && entry.message == WM_SETTINGCHANGE) {
      EXPECT_EQ(entry.wParam, static_cast<WPARAM>(SPI_SETBATTERYIDLETIMEOUT));
      ++announced;
    }
  }
  EXPECT_EQ(announced, 1) << "only the set that asked for it is announced";

  EXPECT_FALSE(SystemParametersInfoW(SPI_GETBATTERYIDLETIMEOUT, 0, nullptr, 0));
  EXPECT_FALSE(SystemParametersInfoW(9999, 0, &stored, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(IdleTimer, ResetsAreRecordedForTheDevice) {
  // Zero means no reset so far, so this needs a device whose timers are untouched. The two timers
  // are apart: resetting the system's must leave the shell's at 0.
  EXPECT_EQ(device::LastIdleTimerReset(device::IdleTimer::System), 0u);
  SystemIdleTimerReset();
  EXPECT_GT(device::LastIdleTimerReset(device::IdleTimer::System), 0u);
  EXPECT_EQ(device::LastIdleTimerReset(device::IdleTimer::Shell), 0u);
  // The shell's reset as the system reaches it: by ordinal.
  auto reset = reinterpret_cast<void (*)()>(GetProcAddressW(LoadLibraryW(u"aygshell.dll"), MAKEINTRESOURCEW(2006)));
  ASSERT_NE(reset, nullptr);
  reset();
  EXPECT_GT(device::LastIdleTimerReset(device::IdleTimer::Shell), 0u);
}

constexpr char16_t kReload[] = u"PowerManager/ReloadActivityTimeouts";

TEST(DeviceEvent, SignalReachesAWaiterInAnotherProcess) {
  // Made before the peer starts, and manual-reset, so the ready signal stays set even if it comes
  // before the wait.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, u"PowerManager/ReloadActivityTimeouts.ready");
  pid_t peer = device_peer::Start("devicepeer", {"event-wait", "PowerManager/ReloadActivityTimeouts", "20000"});
  ASSERT_GT(peer, 0);
  // Without this wait the event below might be created here first, and ERROR_ALREADY_EXISTS would
  // not be certain.
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0) << "the peer opened the event";
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, kReload);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the peer made it";
  ASSERT_TRUE(SetEvent(event));
  EXPECT_EQ(device_peer::ExitCodeOf(peer), 0) << "the peer's wait ended signalled";
  // Checked after the peer has ended. An auto-reset event lets one waiter through and clears
  // itself, so nothing may be left here.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the peer took the auto-reset signal";
  CloseHandle(event);
  CloseHandle(ready);
}

TEST(DeviceEvent, AnotherProcessWakesAWaiterHere) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, u"Test/Wake");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(device_peer::Run("devicepeer", {"event-set", "Test/Wake"}), 0);
  // The peer has already ended, yet the signal is not lost: an auto-reset event stays signalled
  // until a wait takes it.
  EXPECT_EQ(WaitForSingleObject(event, 20000), WAIT_OBJECT_0);
  CloseHandle(event);
  EXPECT_EQ(device_peer::Run("devicepeer", {"event-set", "Test/Wake"}), 3) << "gone with its last handle";
}

}  // namespace
