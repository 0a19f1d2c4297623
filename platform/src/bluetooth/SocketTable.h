// The host side of the device's sockets: each SOCKET is a host descriptor
// with its family and time-outs. Kept apart from the API's own file, whose
// names (socket, connect, send, ...) are the host's too.
#pragma once

#include <windows.h>

#include <cstdint>

namespace platform::bluetooth {

// Each answers the result of the API call, and the error in *error.
UINT_PTR OpenSocket(int family, int type, int protocol, DWORD* error);
int ConnectToDevice(UINT_PTR socket, uint64_t address, DWORD* error);
int SendBytes(UINT_PTR socket, const char* data, int length, DWORD* error);
int ReceiveBytes(UINT_PTR socket, char* data, int length, DWORD* error);
int SetSocketTimeout(UINT_PTR socket, bool receiving, DWORD milliseconds, DWORD* error);
int CloseSocket(UINT_PTR socket, DWORD* error);

}  // namespace platform::bluetooth
