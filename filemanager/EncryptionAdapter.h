// The file-encryption library "TCrypting.dll" beside the program, which the
// Encrypt and Decrypt commands use when it is there.
//
// FIXME: this host has no such library; only its absence is handled: the
// commands do not apply, and an encryption set-up reports the module
// missing. The adapter that drives a present library comes with one.
#pragma once

#include <windows.h>

class CommandState;

// "TCrypting.dll" exists in the program's folder (the path is built once).
BOOL CryptingAvailable();
// The encryption step of the set-up; 1 ready, 0 refused (after the box
// "The encryption module is missing.").
int BeginEncryption(CommandState& state, HWND owner, BOOL encrypt);
// The end of an encryption command: the context goes.
void EndEncryption(CommandState& state);
