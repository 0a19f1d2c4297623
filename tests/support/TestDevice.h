// Each test runs in a device root of its own, made fresh before the test and
// removed after it (kept when the test failed, for a look).
#pragma once

#include <string>

namespace testing_support {

// The host folder of the current test's device root.
std::string DeviceRoot();

// Host path of a device path ("\My Documents\a.ogg" -> <root>/fs/My Documents/a.ogg).
// Only for tests: it maps literally, without the platform's case folding.
std::string HostPath(const std::string& devicePath);

// Where the build put its binaries (the deliverables and the platform library).
std::string BuildBinFolder();
std::string BuildToolFolder();

// Reads or writes a whole host file.
std::string ReadHostFile(const std::string& hostPath);
bool WriteHostFile(const std::string& hostPath, const std::string& bytes);

// The names a device search for pattern finds (u"\\Rec\\*"), in the order it
// finds them, each followed by ';'; empty when it finds none.
std::u16string DeviceNames(const char16_t* pattern);

// Writes an executable stand-in program at hostPath that writes its
// arguments into hostPath + ".args" (whole, once it is done): joined by
// blanks, or each on a line of its own.
bool WriteArgumentsRecorder(const std::string& hostPath, bool oneArgumentPerLine = false);

}  // namespace testing_support
