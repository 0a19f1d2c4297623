// The program and the device: switching the device on, and mapping a
// hardware key in the shell's key table (HKLM "Software\Microsoft\Shell\Keys")
// so that the key starts the program with arguments even while it is not
// running. UI thread.
#pragma once

#include <windows.h>

// Switches the device on; FALSE when the platform cannot.
BOOL SetPowerOn();
// Writes the key's mapping to this program with the arguments and tells the
// shell; TRUE when its three values were written.
BOOL MapHardwareKey(UINT vk, const WCHAR* arguments);
// Puts the shell's own command ("ResetCmd") back, when the key has one.
void RestoreHardwareKey(UINT vk);
// Whether the key's command starts this program.
BOOL IsKeyMappedToProgram(UINT vk);

// The key-table subkey of a key: "40" and the code in lower-case hex,
// padded on the left with a blank to two characters ("40c1", "40 5").
void FormatHardwareKeyName(UINT vk, WCHAR* out, int outChars);
