// A Bluetooth stack's send-to library "BTCESendTo", which the Bluetooth
// send command prefers to the program's own OBEX sending when it is there.
//
// FIXME: this host has no such library; only its absence is handled: the
// probe answers 0 and the command sends by OBEX.
#pragma once

#include <windows.h>

struct ShellItem;

// Whether the library is there (the probe runs once per process).
BOOL BtSendToAvailable();
// Hands the items to the library; the library's send result, or 0 when it
// is missing (count 0: the probe, 1 when it is usable).
int SendWithBtSendTo(HWND owner, const ShellItem* const* items, UINT count);
