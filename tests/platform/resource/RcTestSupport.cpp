/*
 * Writes a script and its companion files into a numbered folder, runs the built rc tool there
 * through a shell, and hands back its output and, on success, the compiled bytes.
 */
#include "platform/resource/RcTestSupport.h"

#include "support/TestDevice.h"

#include <cstdio>
#include <sys/stat.h>

namespace rc_test {

Compiled CompileScript(const std::string& script,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  // Counts up per call, so one test can compile several scripts without sharing a folder.
  static int serial = 0;
  std::string folder = testing_support::DeviceRoot() + "/rc" + std::to_string(++serial);
  mkdir(folder.c_str(), 0755);
  testing_support::WriteHostFile(folder + "/test.rc", script);
  for (const auto& file : files)
    testing_support::WriteHostFile(folder + "/" + file.first, file.second);
  // 2>&1 sends error output down the same pipe, so messages holds diagnostics too.
  std::string command = std::string(VOCEL_BUILD_DIR) + "/tools/rc -I " + folder + " -o " + folder +
                        "/test.mui " + folder + "/test.rc 2>&1";
  Compiled result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return result;
  char buffer[512];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.messages.append(buffer, got);
  result.ok = pclose(pipe) == 0;
  if (result.ok)
    result.blob = testing_support::ReadHostFile(folder + "/test.mui");
  return result;
}

std::string TinyWave() {
  // The explicit length keeps the embedded NULs: 8 + 0x28 = 48 bytes.
  std::string wave("RIFF\x28\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\x04\0\0\0\x01\x02\x03\x04", 48);
  return wave;
}

}  // namespace rc_test
