// Component libraries for tests: the test-only WAV plug-in (decoder "wav",
// "WAV encoder") and the real OGG encoder plug-in, copied into the test's
// device root and registered under the codec registry's key, as an
// installer would.
#pragma once

#include <string>

#include "win/types.h"

namespace testing_support {

// Where the plug-ins go unless a test says otherwise.
extern const char16_t kPluginFolder[];  // "\Program Files\Vocel"

// One registration subkey under HKLM "\Software\Tarvo\Formats". Values that
// are null (strings) or kNoValue (numbers) are not written, so tests can
// make incomplete registrations.
constexpr DWORD kNoValue = 0xFFFFFFFFu;
struct PluginRegistration {
  const char16_t* subKey;
  const char16_t* dll;
  const char16_t* name;
  const char16_t* ext;
  DWORD codec;
  DWORD icon = kNoValue;
};
bool RegisterComponent(const PluginRegistration& registration);

// Copies a library the build made into the device (making the folder) and
// answers its device path, empty on failure. builtPath is a host path.
std::u16string CopyLibraryToDevice(const std::string& builtPath, const std::u16string& deviceFolder,
                                   const std::u16string& fileName);

// The WAV plug-in at "<folder>\wavplugin.dll", its decoder registered for
// "wav", a second decoder for "lwav" (it parses the header in place through
// Stream::GetBuffer) and its encoder as "WAV encoder". Answers the library's device path
// (empty on failure).
std::u16string InstallWavPlugin(const std::u16string& deviceFolder = kPluginFolder);

// Sonarix.dll at "<folder>\Sonarix.dll" with its "OGG encoder" registered.
std::u16string InstallOggPlugin(const std::u16string& deviceFolder = kPluginFolder);

}  // namespace testing_support
