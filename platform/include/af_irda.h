// Infrared sockets (family 22). This host has no infrared transport:
// socket(AF_IRDA, ...) fails with WSAEAFNOSUPPORT, so discovery finds nothing.
#pragma once

#include <winsock.h>

constexpr int AF_IRDA = 22;
constexpr int SOL_IRLMP = 0xFF;
constexpr int IRLMP_ENUMDEVICES = 0x10;
constexpr int IRLMP_IAS_QUERY = 0x12;

struct SOCKADDR_IRDA {
  USHORT irdaAddressFamily;
  BYTE irdaDeviceID[4];
  char irdaServiceName[25];
};
// 2 + 4 + 25 bytes make 31; the alignment of USHORT pads them to 32.
static_assert(sizeof(SOCKADDR_IRDA) == 32, "SOCKADDR_IRDA is 32 bytes");

struct IRDA_DEVICE_INFO {
  BYTE irdaDeviceID[4];
  char irdaDeviceName[22];
  BYTE irdaDeviceHints1;
  BYTE irdaDeviceHints2;
  BYTE irdaCharSet;
};

struct DEVICELIST {
  ULONG numDevice;
  // The first of numDevice entries: the array runs on past the struct, so a longer list needs a
  // buffer larger than sizeof(DEVICELIST). Three entries of 29 bytes after the 4-byte count take
  // 91.
  IRDA_DEVICE_INFO Device[1];
};

constexpr ULONG IAS_ATTRIB_INT = 1;

struct IAS_QUERY {
  BYTE irdaDeviceID[4];
  char irdaClassName[61];
  char irdaAttribName[61];
  ULONG irdaAttribType;
  // irdaAttribType tells which member is valid; IAS_ATTRIB_INT selects irdaAttribInt.
  union {
    LONG irdaAttribInt;
    struct {
      ULONG Len;
      BYTE OctetSeq[1024];
    } irdaAttribOctetSeq;
    struct {
      ULONG Len;
      ULONG CharSet;
      BYTE UsrStr[256];
    } irdaAttribUsrStr;
  } irdaAttribute;
};
