// The platform's command line: one UTF-16 text holding the arguments only,
// handed to WinMain exactly as the starter gave it.
//
// CreateProcessW hands it over in the environment (the host's argv cannot
// carry it exactly: joining and splitting loses blanks and quotes). A
// program typed in a shell gets its arguments joined: one argument stands
// as it is (a path with blanks stays a path), several are joined by blanks,
// each argument that holds a blank or a tab, or is empty, in double quotes.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Set by CreateProcessW for the program it starts: the command line, UTF-8.
constexpr char kCommandLineVariable[] = "VOCEL_COMMAND_LINE";

std::u16string JoinArguments(int count, char* const* arguments);

// The command line of this process: the one handed over in the environment
// (then removed from it, so that it goes no further), else argv[1..] joined.
std::u16string TakeProcessCommandLine(int argc, char** argv);

// Host arguments for a command line, so that the process list shows what a
// program was started with: tokens separated by blanks, double quotes
// grouping (and removed).
std::vector<std::string> SplitCommandLine(const std::u16string& commandLine);

// For CreateProcessW without an application name: the first token (in
// double quotes when it holds blanks) is the program, the rest after its
// blanks the command line.
void SplitProgramFromCommandLine(const std::u16string& text, std::u16string* program, std::u16string* rest);

}  // namespace platform
