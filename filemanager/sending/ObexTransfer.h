// Sending files by OBEX object push over infrared or Bluetooth: the device
// step of the operation set-up, the per-file send of the walk, the end of
// the operation, and what they share (the socket library's binding, the
// Bluetooth radio, the last Bluetooth device). UI thread only, except the
// socket functions, which the discovery thread calls too.
#pragma once

#include <windows.h>
#include <winsock.h>

class FileOp;
class ObexConnection;
struct CommandState;

// The socket library's functions that the transfer and the discovery use:
// WSAStartup and WSACleanup of the program's socket library, or all five
// from "ws2.dll" when it loads (the look-ups only exist there). Bound from
// the device step to the end of the transfer.
struct SocketFunctions {
  int (*startup)(WORD, LPWSADATA);
  int (*cleanup)();
  int (*lookupBegin)(LPWSAQUERYSETW, DWORD, LPHANDLE);
  int (*lookupNext)(HANDLE, DWORD, LPDWORD, LPWSAQUERYSETW);
  int (*lookupEnd)(HANDLE);
};
const SocketFunctions& BoundSocketFunctions();

// "\Windows\ws2.dll" exists; asked once per process, false once the user
// chose to disable Bluetooth.
BOOL BluetoothSocketsAvailable();
// Tests start each case from a new device root.
void ForgetBluetoothSocketsAvailable();

// The device step of the set-up: radio, binding, the Send dialog, the
// connection. 1 when a device was chosen and connected (its name in
// deviceName, MAX_PATH); 0 with everything put back.
int ObexPrepare(CommandState& state, HWND owner, WCHAR* deviceName, BOOL bluetooth);
// Sends one file; 1 go on, 0 stop (the cancelled flag is then set).
int ObexSendFile(FileOp& operation, const WCHAR* path);
// Closes the connection and puts the binding and the radio back.
void ObexClose(CommandState& state);

// Runs the Send dialog; 1 when it ended with a device, which is handed out
// with its name copied into name (MAX_PATH).
int ChooseObexDevice(BOOL bluetooth, ObexConnection** connection, HWND owner, WCHAR* name);

// The device last chosen for Bluetooth (name at most 31 characters): the
// Send dialog lists it at once. Empty, address 0, at start.
struct LastBluetoothDevice {
  WCHAR name[32];
  ULONGLONG address;
};
LastBluetoothDevice& TheLastBluetoothDevice();
