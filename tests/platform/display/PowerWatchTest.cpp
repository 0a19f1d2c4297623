// The presenter learns of a switch off or on from the kernel's notices of
// the run folder, without looking now and then.

#include "display/PowerWatch.h"

#include <vocel/device.h>
#include <vocel/devicepower.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/TestDevice.h"

namespace {

using platform::display::PowerWatch;

std::mutex s_lock;
std::condition_variable s_called;
int s_calls = 0;

void Changed() {
  std::lock_guard<std::mutex> guard(s_lock);
  ++s_calls;
  s_called.notify_all();
}

// Waits up to two seconds for the watch to have called more than calls times.
bool CalledAfter(int calls) {
  std::unique_lock<std::mutex> lock(s_lock);
  return s_called.wait_for(lock, std::chrono::seconds(2), [&] { return s_calls > calls; });
}

int Calls() {
  std::lock_guard<std::mutex> guard(s_lock);
  return s_calls;
}

TEST(PowerWatch, EachSwitchIsToldAndNothingElseInTheRunFolder) {
  ASSERT_TRUE(device::SetPowerState(device::PowerState::On));
  PowerWatch watch;
  ASSERT_TRUE(watch.Start(Changed));
  EXPECT_FALSE(watch.TakeChange());

  int calls = Calls();
  ASSERT_TRUE(device::SetPowerState(device::PowerState::Suspended));
  ASSERT_TRUE(CalledAfter(calls)) << "switching off was not told";
  EXPECT_TRUE(watch.HasChange());
  EXPECT_TRUE(watch.TakeChange());
  EXPECT_FALSE(watch.TakeChange()) << "a change is taken once";

  // Another file of the run folder changing is not a power change.
  calls = Calls();
  ASSERT_TRUE(testing_support::WriteHostFile(device::RunFolder() + "/other", "x"));
  EXPECT_FALSE(CalledAfter(calls) && watch.HasChange());

  calls = Calls();
  ASSERT_TRUE(device::SetPowerState(device::PowerState::On));
  ASSERT_TRUE(CalledAfter(calls)) << "switching on was not told";
  EXPECT_TRUE(watch.TakeChange());
  watch.Stop();  // joins the watch's thread, which sleeps in the kernel
}

}  // namespace
