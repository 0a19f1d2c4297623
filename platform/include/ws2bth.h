// Bluetooth sockets (family 32, RFCOMM) and discovery records.
#pragma once

#include <winsock.h>

#include <cstddef>

typedef ULONGLONG BT_ADDR;

constexpr int AF_BTH = 32;
constexpr int BTHPROTO_RFCOMM = 3;
constexpr DWORD NS_BTH = 16;

// The inquiry access code of a general inquiry.
constexpr ULONG LAP_GIAC_VALUE = 0x9E8B33;

struct SOCKADDR_BTH {
  USHORT addressFamily;
  BT_ADDR btAddr;
  GUID serviceClassId;  // resolved to a channel when port is 0
  ULONG port;
};
static_assert(sizeof(SOCKADDR_BTH) == 40, "SOCKADDR_BTH is 40 bytes");
static_assert(offsetof(SOCKADDR_BTH, btAddr) == 8 && offsetof(SOCKADDR_BTH, serviceClassId) == 16 &&
                  offsetof(SOCKADDR_BTH, port) == 32,
              "SOCKADDR_BTH layout");

// The inquiry of a device look-up (the look-up's blob).
struct BTH_QUERY_DEVICE {
  ULONG LAP;
  BYTE length;         // in units of 1.28 s
  BYTE num_responses;  // 0: no limit
};
