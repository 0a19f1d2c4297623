// The command lines the call watcher starts the program with.
#pragma once

#include <windows.h>

// Buffer of a command line, in characters with its NUL.
constexpr int kCommandLineChars = 260;
// The caller text that still fits: "-callprepare", a blank, two double
// quotes and the NUL take the other 16 characters.
constexpr int kMaxCallerTextChars = 244;

constexpr WCHAR kCallPrepareOption[] = u"-callprepare";
constexpr WCHAR kCallStartOption[] = u"-callstart";
constexpr WCHAR kCallStopOption[] = u"-callstop";

// '-callprepare "<caller>"' into out (kCommandLineChars): the caller text
// without its double quotes (which would end the program's text token
// early) and its control characters, cut to kMaxCallerTextChars.
void FormatCallPrepare(const WCHAR* callerText, WCHAR* out);
