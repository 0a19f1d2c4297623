// Test entry: gives every test a fresh device root of its own.

#include <gtest/gtest.h>
#include <vocel/audio.h>
#include <vocel/device.h>
#include <windows.h>

#include "support/DialogDriver.h"

#include <cstdlib>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path);
}

// What an earlier test left in the test thread's queue (a WM_QUIT of a main
// window it destroyed ends the next test's modal loop at once).
void DropQueuedMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class DeviceRootPerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vocel-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    ASSERT_NE(made, nullptr) << "cannot create a temporary device root";
    m_root = made;
    device::SetRoot(m_root);
    setenv("VOCEL_DEVICE_ROOT", m_root.c_str(), 1);  // inherited by programs the test starts
    ASSERT_TRUE(device::EnsureLayout());
    // What an earlier test of the process left for dialogs and message boxes,
    // and for the wave devices (their back ends, clock and counters).
    dialog_test::ResetDialogDriver();
    DropQueuedMessages();
    device::SetAudioInput("");
    device::SetAudioOutput("");
    device::SetAudioClock("");
    device::ResetAudioCounters();
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    if (m_root.empty())
      return;
    device::SetRoot(m_root + "-closed");  // drops the registry and other per-root state
    if (info.result()->Passed() || info.result()->Skipped())
      nftw(m_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    else
      std::fprintf(stderr, "device root kept for a look: %s\n", m_root.c_str());
    m_root.clear();
  }

 private:
  std::string m_root;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Tests never reach for the machine's sound card or desktop: silence in,
  // nothing out, unless a test (or the person running it) chooses otherwise.
  setenv("VOCEL_AUDIO_IN", "silence", 0);
  setenv("VOCEL_AUDIO_OUT", "null", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The screen's window opens on SDL's dummy driver: the same code runs and
  // no desktop window appears.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  // Message boxes that no test answers take their default button at once, in
  // the tests and in the programs they start; a test that answers boxes as a
  // user does takes the switch away.
  setenv("VOCEL_MESSAGEBOX", "default", 1);
  unsetenv("VOCEL_CARDS");  // every test device starts with the one default card
  testing::UnitTest::GetInstance()->listeners().Append(new DeviceRootPerTest);
  return RUN_ALL_TESTS();
}
