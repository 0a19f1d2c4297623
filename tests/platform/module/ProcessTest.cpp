// Processes: CreateProcessW hands the exact command line, the program's
// device path and the device root to the new program, whose handle is
// signalled at its end; and the command line of a program started from a
// shell.

#include "platform/module/StagedHelper.h"
#include "process/CommandLine.h"

#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using module_tests::StageHelper;

// The folder and file name here must match what SetUp stages, since the tests both start this path
// and expect the child to report it back as its "Module" value.
const char16_t kEchoPath[] = u"\\Program Files\\Vocel\\cmdecho.exe";

// Long enough for any machine; the test fails, not hangs, when the child
// never ends.
constexpr DWORD kChildEndsWithin = 60000;

// Reads what the child recorded in the registry. A failure comes back as a marker text instead of
// an empty string, so it can't pass for an empty command line, and a failed comparison shows
// whether the key or the value was missing.
std::u16string ChildText(const char16_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Test\\Child", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return u"<no key>";
  WCHAR text[1024] = {};
  // Offers the query one character less than the array holds, 2046 of 2048 bytes, so the last
  // element stays zero and the text is terminated even if the stored value is not.
  DWORD size = sizeof text - sizeof(WCHAR);
  LONG error = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return error == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// Starts the echo program, waits for its end and answers its exit code.
DWORD RunToEnd(LPCWSTR application, const std::u16string& commandLine) {
  // CreateProcessW takes a writable command line, so the const string is copied. The copy has no
  // terminator until one is pushed; with an empty line the buffer then holds just that zero, and
  // the call gets a valid pointer to an empty line, not null.
  std::vector<WCHAR> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(application, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info)) {
    ADD_FAILURE() << "CreateProcessW failed with " << GetLastError();
    // Differs from the 7 that callers expect, so their own check fails as well.
    return 0xFFFFFFFF;
  }
  EXPECT_NE(info.dwProcessId, 0u);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildEndsWithin), WAIT_OBJECT_0);
  // A zero timeout only polls: once the process handle is signalled, its first thread must already
  // count as ended.
  EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  // Read only after the wait, because a process that is still running answers STILL_ACTIVE here.
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
  EXPECT_TRUE(CloseHandle(info.hThread));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  return exitCode;
}

class Process : public testing::Test {
 protected:
  // Stages the helper anew for each test. The fatal assertion makes googletest skip the test body
  // when the copy fails.
  void SetUp() override { ASSERT_TRUE(StageHelper("cmdecho", "\\Program Files\\Vocel", "cmdecho.exe")); }
};

struct LineCase {
  const char* name;
  std::u16string commandLine;
};

// Found by googletest through the argument's namespace; failures then show the case's name and not
// the raw bytes of the struct.
void PrintTo(const LineCase& line, std::ostream* out) {
  *out << line.name;
}

class ProcessCommandLine : public Process, public testing::WithParamInterface<LineCase> {};

TEST_P(ProcessCommandLine, ReachesWinMainExactly) {
  EXPECT_EQ(RunToEnd(kEchoPath, GetParam().commandLine), 7u);
  EXPECT_EQ(ChildText(u"CommandLine"), GetParam().commandLine);
  EXPECT_EQ(ChildText(u"Module"), kEchoPath);
}

// The lines must arrive unit for unit: "BlanksAround" keeps its three blanks at either end, and
// "QuotesAndBackslashes", which unescaped reads \\" "\" a"b""" \, must not have its quotes paired
// or its backslashes folded. "NonAscii" includes a character that takes two UTF-16 units. The last
// argument turns each name into the test's suffix, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProcessCommandLine,
    testing::Values(LineCase{"Empty", u""},
                    LineCase{"QuotedPathWithBlanks", u"-play -f \"\\My Documents\\a  b.ogg\" -next 1"},
                    LineCase{"CallerInQuotes", u"-callprepare \"Anne;;Smith\""},
                    LineCase{"NonAscii", u"-rec -f \"\\My Documents\\Gr\u00fc\u00dfe \u65e5\u672c \U0001F600.wav\""},
                    LineCase{"BlanksAround", u"   -b   "},
                    LineCase{"QuotesAndBackslashes", u"\\\\\" \"\\\" a\"b\"\"\" \\"},
                    LineCase{"TabsAndNewline", u"a\tb\nc"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// With a null application the program is cut from the line's front together with the blanks after
// it, here two, while the quotes in the remaining arguments stay.
TEST_F(Process, WithoutApplicationNameTheFirstTokenIsTheProgram) {
  EXPECT_EQ(RunToEnd(nullptr, u"\"\\Program Files\\Vocel\\cmdecho.exe\"  -callstart \"x y\""), 7u);
  EXPECT_EQ(ChildText(u"CommandLine"), u"-callstart \"x y\"");
  EXPECT_EQ(RunToEnd(nullptr, u"cmdecho -stop"), 7u) << "a bare name in the program's folder, .exe implied";
  EXPECT_EQ(ChildText(u"CommandLine"), u"-stop");
  EXPECT_EQ(ChildText(u"Module"), kEchoPath);
}

TEST_F(Process, ChildUsesTheDeviceRootOfItsStarter) {
  const char* inherited = std::getenv("VOCEL_DEVICE_ROOT");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = inherited ? inherited : "";
  // Changes only this process's environment, after its device is in use. A child that took its
  // root from this variable would not reach the registry that ChildText reads.
  setenv("VOCEL_DEVICE_ROOT", "/nonexistent/device", 1);
  DWORD exitCode = RunToEnd(kEchoPath, u"-exit");
  setenv("VOCEL_DEVICE_ROOT", saved.c_str(), 1);
  EXPECT_EQ(exitCode, 7u);
  EXPECT_EQ(ChildText(u"CommandLine"), u"-exit") << "the child wrote into this device's registry";
}

// A host thread cannot be stopped from outside: one that the program gave
// up runs to its end before the process ends, never under its exit.
TEST_F(Process, AThreadGivenUpRunsOutBeforeTheProgramEnds) {
  EXPECT_EQ(RunToEnd(kEchoPath, u"-give-up-a-thread"), 7u);
  EXPECT_EQ(ChildText(u"ThreadEnd"), u"ran out");
}

TEST_F(Process, MissingProgramOrNoNameFails) {
  PROCESS_INFORMATION info = {};
  // An array, not a literal, because the parameter is a pointer to writable characters.
  WCHAR line[] = u"-rec";
  EXPECT_FALSE(CreateProcessW(u"\\Program Files\\Vocel\\nothere.exe", line, nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD exitCode;
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FF0)), &exitCode));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The calling process is by definition still running, so its exit code must read STILL_ACTIVE.
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE));
}

// --- A command line typed in a shell ------------------------------------------

struct JoinCase {
  const char* name;
  std::vector<std::string> arguments;
  std::u16string commandLine;
};

void PrintTo(const JoinCase& join, std::ostream* out) {
  *out << join.name;
}

class ShellArguments : public testing::TestWithParam<JoinCase> {};

TEST_P(ShellArguments, JoinIntoThePlatformsCommandLine) {
  // Mimics the shape of argv. The pointers refer to strings owned by the test parameter, which
  // outlives the call; for "None" the list is empty and the count is 0.
  std::vector<char*> pointers;
  for (const std::string& argument : GetParam().arguments)
    pointers.push_back(const_cast<char*>(argument.c_str()));
  EXPECT_EQ(platform::JoinArguments(static_cast<int>(pointers.size()), pointers.data()), GetParam().commandLine);
}

// A lone argument is taken as the whole line and stays unquoted even with blanks, while among
// several an argument is quoted if it is empty or contains a blank or tab. The Utf8 literal is
// split before "e" because the hex escape \x9f would otherwise swallow that letter as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellArguments,
    testing::Values(JoinCase{"None", {}, u""},
                    JoinCase{"OneWithBlanksStandsAsItIs", {"\\My Documents\\a b.wav"}, u"\\My Documents\\a b.wav"},
                    JoinCase{"SeveralQuoteThoseWithBlanks",
                             {"-play", "-f", "\\My Documents\\a b.ogg", "-next", "1"},
                             u"-play -f \"\\My Documents\\a b.ogg\" -next 1"},
                    JoinCase{"EmptyArgumentIsKept", {"-f", ""}, u"-f \"\""},
                    JoinCase{"TabIsQuoted", {"a\tb", "c"}, u"\"a\tb\" c"},
                    JoinCase{"Utf8BecomesUtf16", {"Gr\xc3\xbc\xc3\x9f" "e", "\xf0\x9f\x98\x80"}, u"Gr\u00fc\u00dfe \U0001F600"}),
    [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST(ShellArgumentsTaken, HandedOverLineWinsAndGoesNoFurther) {
  char program[] = "Vocel.exe";
  char argument[] = "-rec";
  char* argv[] = {program, argument, nullptr};
  // Set while argv holds "-rec", so the first call shows which source wins. The double blank shows
  // that the text is handed on unchanged.
  setenv(platform::kCommandLineVariable, "-play -f \"x  y\"", 1);
  EXPECT_EQ(platform::TakeProcessCommandLine(2, argv), u"-play -f \"x  y\"");
  // The first call must remove the variable, or programs started later would inherit this line as
  // their own. The second call therefore falls back to argv, without the program name in argv[0].
  EXPECT_EQ(std::getenv(platform::kCommandLineVariable), nullptr);
  EXPECT_EQ(platform::TakeProcessCommandLine(2, argv), u"-rec");
}

struct ProgramSplitCase {
  const char* name;
  std::u16string text;
  std::u16string program;
  std::u16string rest;
};

void PrintTo(const ProgramSplitCase& split, std::ostream* out) {
  *out << split.name;
}

class ProgramSplit : public testing::TestWithParam<ProgramSplitCase> {};

TEST_P(ProgramSplit, SeparatesTheProgramFromItsCommandLine) {
  std::u16string program, rest;
  platform::SplitProgramFromCommandLine(GetParam().text, &program, &rest);
  EXPECT_EQ(program, GetParam().program);
  EXPECT_EQ(rest, GetParam().rest);
}

// Blanks before the program and between it and the rest are dropped, but those at the end stay:
// "Quoted" loses its two separating blanks and keeps the last one. A tab separates like a blank,
// and an unclosed quote runs to the end of the text, so "c d" is all program.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramSplit,
    testing::Values(ProgramSplitCase{"Quoted", u"\"\\a b\\c.exe\"  -x \"y\" ", u"\\a b\\c.exe", u"-x \"y\" "},
                    ProgramSplitCase{"Bare", u"  c.exe\t-x -y", u"c.exe", u"-x -y"},
                    ProgramSplitCase{"OnlyTheProgram", u"c.exe", u"c.exe", u""},
                    ProgramSplitCase{"UnclosedQuote", u"\"c d", u"c d", u""},
                    ProgramSplitCase{"Empty", u"", u"", u""}),
    [](const testing::TestParamInfo<ProgramSplitCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

constexpr DWORD kIdleWithin = 20000;

// Gives the caller the process handle to close, or null when the start failed. The mode is the
// entire command line, since the program is named separately.
HANDLE StartIdler(const char16_t* mode) {
  std::u16string commandLine = mode;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(u"\\Program Files\\Vocel\\idler.exe", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, nullptr, &info))
    return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

TEST(InputIdle, WaitEndsWhenTheProgramWaitsForInputOrEnds) {
  ASSERT_TRUE(StageHelper("idler", "\\Program Files\\Vocel", "idler.exe"));
  // Manual-reset, so that a single SetEvent stays in force and ends both idlers, and named, so
  // that another process can open it. It has to exist before the first idler starts.
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, u"Idler quit");
  ASSERT_NE(quit, nullptr);

  HANDLE idle = StartIdler(u"idle");
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(WaitForInputIdle(idle, kIdleWithin), 0u);
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(idle, &exitCode));
  EXPECT_EQ(exitCode, static_cast<DWORD>(STILL_ACTIVE)) << "idle, not ended";
  EXPECT_EQ(WaitForInputIdle(idle, 0), 0u) << "once idle, always answered at once";

  HANDLE busy = StartIdler(u"busy");
  ASSERT_NE(busy, nullptr);
  // This wait is meant to run out, so its limit is short.
  EXPECT_EQ(WaitForInputIdle(busy, 100), static_cast<DWORD>(WAIT_TIMEOUT)) << "never waits for input";
  ASSERT_TRUE(SetEvent(quit));
  EXPECT_EQ(WaitForInputIdle(busy, kIdleWithin), 0u) << "ended";
  EXPECT_EQ(WaitForSingleObject(busy, kIdleWithin), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(idle, kIdleWithin), WAIT_OBJECT_0);

  EXPECT_EQ(WaitForInputIdle(quit, 0), static_cast<DWORD>(WAIT_FAILED)) << "not a process";
  for (HANDLE handle : {idle, busy, quit})
    CloseHandle(handle);
}

// A folder on the way swapped for a link to a program outside the root,
// again and again while programs start: what runs is always the program
// that the look-up found in the root (it ends with 0), never the one
// outside (it ends with 2).
TEST(ProcessStart, AFolderSwappedForALinkNeverRunsAProgramFromOutside) {
  ASSERT_TRUE(StageHelper("emptyprogram", "\\Program Files\\Vocel\\Tools", "probe.exe"));
  // Carries the same file name as the staged program, so the path resolves whichever folder stands
  // there. Declared before the swapper so that it outlives the links to it.
  module_tests::OutsideHelper outside("regwriter", "probe.exe");
  ASSERT_TRUE(outside.Made());
  unsigned started = 0;
  unsigned fromOutside = 0;
  {
    // Lives in its own block: leaving it joins the swapping thread before the counts are checked.
    module_tests::FolderSwapper swapper(testing_support::HostPath("\\Program Files\\Vocel\\Tools"),
                                        outside.Folder());
    for (int round = 0; round < 600; ++round) {
      WCHAR commandLine[] = u"";
      PROCESS_INFORMATION info = {};
      // A start may fail while the folder is renamed away or replaced by the link; such a round is
      // skipped and not counted.
      if (!CreateProcessW(u"\\Program Files\\Vocel\\Tools\\probe.exe", commandLine, nullptr, nullptr, FALSE, 0,
                          nullptr, nullptr, nullptr, &info))
        continue;
      ++started;
      DWORD exitCode = 0;
      EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildEndsWithin), WAIT_OBJECT_0);
      GetExitCodeProcess(info.hProcess, &exitCode);
      fromOutside += exitCode == 2;
      CloseHandle(info.hThread);
      CloseHandle(info.hProcess);
    }
  }
  // Without a single start, the check that nothing ran from outside would pass while proving
  // nothing.
  EXPECT_GT(started, 0u) << "the swaps left no time to start";
  EXPECT_EQ(fromOutside, 0u) << "of " << started << " starts";
}

struct ScriptCase {
  const char* name;
  std::string bytes;
  bool starts;
  DWORD exitCode;  // of a program that starts
};

void PrintTo(const ScriptCase& script, std::ostream* out) {
  *out << script.name;
}

class ProgramFormat : public testing::TestWithParam<ScriptCase> {};

// A program of the device that is a script runs only under one of the
// host's shells; a "#!" line naming any other host program, or a file the
// host would hand to a program of its own, starts nothing.
TEST_P(ProgramFormat, StartsOnlyBinariesAndScriptsOfTheHostsShells) {
  // The folder may remain from an earlier case, which is as good as having made it.
  ASSERT_TRUE(CreateDirectoryW(u"\\Windows", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string host = testing_support::HostPath("\\Windows\\planted.exe");
  ASSERT_TRUE(testing_support::WriteHostFile(host, GetParam().bytes));
  // Made executable so that a refusal comes from the file's content and not from its permissions.
  ASSERT_EQ(chmod(host.c_str(), 0755), 0);
  WCHAR commandLine[] = u"";
  PROCESS_INFORMATION info = {};
  const BOOL started = CreateProcessW(u"\\Windows\\planted.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, nullptr, &info);
  // Fatal on a mismatch, because the code below uses handles that are filled in only by a
  // successful start.
  ASSERT_EQ(started != FALSE, GetParam().starts);
  if (!started) {
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    return;
  }
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildEndsWithin), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
  EXPECT_EQ(exitCode, GetParam().exitCode);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
}

// "HostProgramByEnv" is refused although env would end up running sh, and "ShellLookalike" shows
// that beginning with /bin/sh is not enough. "ShellWithoutLineEnd" is an empty script and ends
// with 0. "ForeignFormat" passes its length of 6, since a string built from the literal alone
// would stop at the first zero byte, after three. Where starts is false, the exit code goes
// unread.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFormat,
    testing::Values(ScriptCase{"Shell", "#!/bin/sh\nexit 7\n", true, 7},
                    ScriptCase{"ShellWithOption", "#! /bin/sh -e\nexit 5\n", true, 5},
                    ScriptCase{"ShellWithoutLineEnd", "#!/bin/sh", true, 0},
                    ScriptCase{"HostProgram", "#!/bin/false\n", false, 0},
                    ScriptCase{"HostProgramByEnv", "#!/usr/bin/env sh\nexit 3\n", false, 0},
                    ScriptCase{"ShellLookalike", "#!/bin/shell\n", false, 0},
                    ScriptCase{"NoInterpreter", "#!\n", false, 0},
                    ScriptCase{"ForeignFormat", std::string("MZ\x90\x00\x03\x00", 6), false, 0}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

}  // namespace
