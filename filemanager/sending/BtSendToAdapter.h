// A Bluetooth stack's send-to library "BTCESendTo", which the Bluetooth
// send command prefers to the program's own OBEX sending when it is there.
// It is reached only through five members of its sender class, looked up
// by their decorated export names; what it shows and how it picks the
// device is its own. A device without it sends by OBEX.
#pragma once

#include <windows.h>

struct ShellItem;

// Whether the library is there with what the program calls (the probe
// runs once per process).
BOOL BtSendToAvailable();
// Tests start each case from a new device root.
void ForgetBtSendToAvailable();
// Hands the items that exist to the library's sender at once; the
// library's send result, or 0 when it is missing or incomplete or no item
// exists (count 0: the probe, 1 when the library is usable).
int SendWithBtSendTo(HWND owner, const ShellItem* const* items, UINT count);
