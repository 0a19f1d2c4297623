// Helper programs a test starts that talk over their standard input and
// output (the device tool is support/DeviceTool.h).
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

// Runs program with the arguments to its end: its exit code, or -1 when it
// could not be started or did not end by itself.
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments);

// Starts program with the arguments in the device root given (several may
// run at once): its process, or -1.
pid_t StartInRoot(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& deviceRoot);
// Waits for a process the test started: its exit code, or -1 when it did
// not end by itself.
int ExitCodeOf(pid_t process);

// Starts `together` copies of program at once in each of `rounds` new
// device roots below parentFolder (programs making a new device's files
// together): how many did not end with exit code 0.
int FailuresStartedTogether(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& parentFolder, int rounds, int together);

}  // namespace testing_support
