// Small functions of the file manager library that reach into the system:
// paths, unique names, the mail and infrared-receive programs, keeping the
// device awake during long operations, the idle timer and formatting a card.
// UI thread only; the keep-awake and idle state is process-wide.
#pragma once

#include <windows.h>

// Splits a path at its last '\' into folder and name, and the name at its
// last '.' into name and extension (buffers of MAX_PATH characters, each
// may be null). 0 for a null path, else 1.
int SplitPath(const WCHAR* path, WCHAR* folder, WCHAR* name, WCHAR* extension);

// The first free path "folder\base.extension", "folder\base01.extension",
// ... (a name is taken whatever its extension) into out (MAX_PATH). 0 when
// folder, extension or out is null, when the base holds wildcards, when no
// number up to 99999 is free or when the path would not fit.
int MakeUniqueName(const WCHAR* folder, const WCHAR* base, const WCHAR* extension, WCHAR* out);

// Starts the mail program with the file attached (none: a new mail);
// non-zero when it was started. The device may have none.
int StartMail(HWND owner, const WCHAR* path);

// Runs the infrared receive program and waits for it, at most
// kObexReceiveTimeoutMs; 1 when it ran to its end, 0 when it is missing,
// did not start or did not end in time.
constexpr DWORD kObexReceiveTimeoutMs = 5 * 60 * 1000;
int RunObexReceive(HWND owner);

// The operation of an empty send command: 0.
int EmptySend(HWND owner);

// On: the device's idle time-outs go to 32000 s and the power manager's
// time-outs to 0 (never), with the former values kept (the power ones in
// the registry backup key); off: all are put back. Nested calls count once.
// 0 when the idle time-outs could not be read (the power ones are
// suspended all the same), else 1.
int KeepAwake(BOOL on);

// Resets the shell's idle timer, at most once per 1000 ms.
void ResetIdleTimer();
// Tests start each case from a new device root, whose idle timer was never
// reset: the next ResetIdleTimer resets it.
void ForgetIdleTimerReset();

// Puts back time-outs that a run which ended during a long operation left
// suspended (their backups are still in the registry).
void RestorePowerTimeouts();

// Formats the storage card of that folder name; non-zero on success.
BOOL FormatVolume(const WCHAR* cardName);

// TRUE when the name holds a character no file name may hold (separators
// and wildcards among them: / \ : * ? " < > |).
BOOL HasBadNameCharacter(const WCHAR* name);
// TRUE for a name of dots only ("." or ".."): the folder itself or its
// parent, never an entry of its own.
BOOL IsDotsOnlyName(const WCHAR* name);
