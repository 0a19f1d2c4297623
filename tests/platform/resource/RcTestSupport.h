// Runs the resource compiler on a script for the tests.
#pragma once

#include <string>
#include <vector>

namespace rc_test {

struct Compiled {
  bool ok = false;
  std::string messages;  // what the compiler printed
  std::string blob;      // the .mui bytes
};

// Writes script (and the named extra files) into a fresh folder of the test's
// device root and compiles it to a .mui file.
Compiled CompileScript(const std::string& script,
                       const std::vector<std::pair<std::string, std::string>>& files = {});

// A minimal valid WAVE file.
std::string TinyWave();

}  // namespace rc_test
