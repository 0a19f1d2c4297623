// Programs a test starts: helper programs that talk over their standard
// input and output, and the device tool run to its end.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// A helper program with its standard input and output as pipes, in the
// given device root (and screen size, when not null). Killed when the
// object goes.
class ChildProgram {
 public:
  ChildProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& deviceRoot,
               const char* screen = nullptr);
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  pid_t Process() const { return m_process; }
  // The next line the program prints; "<no answer>" when it printed none
  // within 20 s (only a guard against a hung helper).
  std::string ReadLine();
  void CloseInput();
  void Kill();

 private:
  pid_t m_process = -1;
  int m_input = -1;
  int m_output = -1;
};

// A helper program of tests/<folder>/helpers, as the build placed it.
std::string HelperProgram(const std::string& name);

struct ToolRun {
  int exitCode = -1;
  std::string output;
};

// Runs build/tools/vdevice with arguments in this test's device root (the
// environment names it) and collects its standard output.
ToolRun RunTool(const std::vector<std::string>& arguments);

}  // namespace testing_support
