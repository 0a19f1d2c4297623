// Sockets: the Winsock 2.2 subset the system calls, with the name-space
// look-up it uses for Bluetooth discovery. Sockets of family 32 (Bluetooth,
// ws2bth.h) reach the device's simulated peers; family 22 (infrared,
// af_irda.h) has no transport on this host: socket() refuses it with
// WSAEAFNOSUPPORT, as a device without an infrared stack does.
//
// Errors are the thread's last error (WSAGetLastError = GetLastError).
#pragma once

#include <windows.h>

typedef UINT_PTR SOCKET;
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int SOCK_STREAM = 1;
constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_SNDTIMEO = 0x1005;  // DWORD milliseconds; 0 = no limit
constexpr int SO_RCVTIMEO = 0x1006;

constexpr DWORD WSAEINTR = 10004;
constexpr DWORD WSAEFAULT = 10014;
constexpr DWORD WSAEINVAL = 10022;
constexpr DWORD WSAENOTSOCK = 10038;
constexpr DWORD WSAENOPROTOOPT = 10042;
constexpr DWORD WSAEPROTONOSUPPORT = 10043;
constexpr DWORD WSAEAFNOSUPPORT = 10047;
constexpr DWORD WSAENETDOWN = 10050;
constexpr DWORD WSAECONNRESET = 10054;
constexpr DWORD WSAEISCONN = 10056;
constexpr DWORD WSAENOTCONN = 10057;
constexpr DWORD WSAETIMEDOUT = 10060;
constexpr DWORD WSAECONNREFUSED = 10061;
constexpr DWORD WSAEHOSTUNREACH = 10065;
constexpr DWORD WSAVERNOTSUPPORTED = 10092;
constexpr DWORD WSA_E_NO_MORE = 10110;
constexpr DWORD WSASERVICE_NOT_FOUND = 10108;


struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

struct sockaddr {
  USHORT sa_family;
  char sa_data[14];
};
typedef sockaddr SOCKADDR;

// Name-space look-up records (WSALookupService*).
struct BLOB {
  ULONG cbSize;
  BYTE* pBlobData;
};

struct SOCKET_ADDRESS {
  sockaddr* lpSockaddr;
  INT iSockaddrLength;
};

struct CSADDR_INFO {
  SOCKET_ADDRESS LocalAddr;
  SOCKET_ADDRESS RemoteAddr;
  INT iSocketType;
  INT iProtocol;
};

struct WSAVERSION;
struct AFPROTOCOLS;

struct WSAQUERYSETW {
  DWORD dwSize;
  LPWSTR lpszServiceInstanceName;
  GUID* lpServiceClassId;
  WSAVERSION* lpVersion;
  LPWSTR lpszComment;
  DWORD dwNameSpace;
  GUID* lpNSProviderId;
  LPWSTR lpszContext;
  DWORD dwNumberOfProtocols;
  AFPROTOCOLS* lpafpProtocols;
  LPWSTR lpszQueryString;
  DWORD dwNumberOfCsAddrs;
  CSADDR_INFO* lpcsaBuffer;
  DWORD dwOutputFlags;
  BLOB* lpBlob;
};
typedef WSAQUERYSETW* LPWSAQUERYSETW;

// Look-up control flags.
constexpr DWORD LUP_CONTAINERS = 0x0002;
constexpr DWORD LUP_RETURN_NAME = 0x0010;
constexpr DWORD LUP_RETURN_ADDR = 0x0100;

int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const sockaddr* address, int length);
// Blocking; send gives the whole buffer or fails.
int send(SOCKET s, const char* data, int length, int flags);
// 0: the peer closed the stream; SOCKET_ERROR with WSAETIMEDOUT when
// SO_RCVTIMEO passed.
int recv(SOCKET s, char* data, int length, int flags);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int getsockopt(SOCKET s, int level, int option, char* value, int* length);
int closesocket(SOCKET s);

// Bluetooth discovery (name space NS_BTH, ws2bth.h). Begin takes a query
// with an inquiry blob (BTH_QUERY_DEVICE) and LUP_CONTAINERS; Next fills
// one found device into results (its size in *length: WSAEFAULT with the
// size needed when it is smaller), WSA_E_NO_MORE after the last.
int WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, LPHANDLE lookup);
int WSALookupServiceNextW(HANDLE lookup, DWORD controlFlags, LPDWORD length, LPWSAQUERYSETW results);
int WSALookupServiceEnd(HANDLE lookup);
