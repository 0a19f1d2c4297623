// Runs the device tool (build/tools/vdevice) in the current test's device
// root, as a person or a script would.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ToolRun {
  int exitCode = -1;   // -1: it did not run or did not end normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

ToolRun RunDeviceTool(const std::vector<std::string>& arguments);

}  // namespace testing_support
