// The main window's equalizer commands without playback: a filter made for
// the command carries the switch into the registry.

#include "app/window/EqualizerAccess.h"

#include <gtest/gtest.h>

#include "app/transport/TransportFakes.h"
#include "app/settings/RecordingPath.h"
#include "app/transport/TransportController.h"
#include "audio/filters/EqualizerSettings.h"

namespace {

const WCHAR kKey[] = u"\\Software\\Tarvo\\EqAccess";

DWORD StoredEnabled() {
  HKEY key = nullptr;
  // Returned when the key or value is missing, so absence can be mistaken for neither 0 nor 1.
  DWORD value = 0xDEAD;
  DWORD size = sizeof value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    RegQueryValueExW(key, u"EqEnabled", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  return value;
}

TEST(EqualizerAccess, ToggleWithoutPlaybackIsStored) {
  AudioEngine engine{transport_test::FakeComponents()};
  RecordingPath path;
  TransportController controller{&engine, &path, transport_test::FakeDevice()};
  {
    // The scope destroys the object before the registry is read, so the switch has to outlive it.
    EqualizerAccess equalizer(&controller, &engine, kKey);
    ASSERT_NE(equalizer.Settings(), nullptr);
    EXPECT_EQ(equalizer.Toggle(), 1);
  }
  EXPECT_EQ(StoredEnabled(), 1u);
  {
    // A new object over the same key must start from the stored 1: toggling then answers 0, where
    // a start from off would answer 1.
    EqualizerAccess equalizer(&controller, &engine, kKey);
    EXPECT_EQ(equalizer.Toggle(), 0);
  }
  EXPECT_EQ(StoredEnabled(), 0u);
}

}  // namespace
