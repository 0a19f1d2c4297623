// The socket API, the Bluetooth look-ups and the radio calls. The socket
// work itself is SocketTable's; this file only speaks the API's records.

#include <af_irda.h>
#include <bthutil.h>
#include <winsock.h>
#include <ws2bth.h>

#include "bluetooth/BluetoothClient.h"
#include "bluetooth/SocketTable.h"
#include "text/Utf.h"

#include <vocel/bluetooth.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform::bluetooth;

// Checks the API's arguments, unpacks its address and option records, and passes the socket work
// on to SocketTable, whose error codes become the caller's last error. Device look-ups run on
// their own path: Begin makes one inquiry and keeps its result list, Next packs one device at a
// time into the caller's buffer, and End frees the list. The radio calls go straight to the device
// functions and return their error code instead of setting it. Start-ups are only counted for
// WSACleanup; the socket calls do not ask for one.
constexpr DWORD kNotInitialised = 10093;

std::atomic<int> startups{0};

// The error is stored only on failure, so a successful call leaves the last error as it was.
int Result(int result, DWORD error) {
  if (result == SOCKET_ERROR)
    SetLastError(error);
  return result;
}

int Failure(DWORD error) {
  SetLastError(error);
  return SOCKET_ERROR;
}

// A running look-up: the devices found at its start, handed out in order.
struct Lookup {
  std::vector<device::BluetoothPeer> found;
  size_t next = 0;
};

// Owns the open look-ups by their addresses, which are also the handles given out. A Lookup stays
// allocated from Begin until End takes it out and deletes it.
class Lookups {
 public:
  static Lookups& Instance() {
    static Lookups* lookups = new Lookups;
    return *lookups;
  }
  HANDLE Add(Lookup* lookup) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open.insert(lookup);
    return lookup;
  }
  // The look-up behind a handle, or null; Take also forgets it.
  Lookup* Find(HANDLE handle, bool take) {
    std::lock_guard<std::mutex> guard(m_mutex);
    // The handle is compared as a pointer and not followed, so a value that is not in the set
    // gives null instead of a bad read.
    auto found = m_open.find(static_cast<Lookup*>(handle));
    if (found == m_open.end())
      return nullptr;
    Lookup* lookup = *found;
    if (take)
      m_open.erase(found);
    return lookup;
  }

 private:
  std::mutex m_mutex;
  std::set<Lookup*> m_open;
};

// Rounds up to the strictest ordinary alignment, a power of two, as the mask needs. With 16, a
// size of 20 becomes (20 + 15) & ~15 = 32, and 32 stays 32.
size_t AlignUp(size_t bytes) {
  return (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// One found device as the look-up's result record, all in the caller's
// buffer: the record, its address record, the address, the name.
DWORD FillResult(const device::BluetoothPeer& peer, LPDWORD length, LPWSAQUERYSETW results) {
  const std::u16string name = platform::FromUtf8(peer.name);
  // Offsets from the start of the buffer, each rounded up so that the next record is aligned
  // relative to it. The name comes last because its length varies; a name of 3 units takes 4 with
  // its end.
  const size_t addressesAt = AlignUp(sizeof(WSAQUERYSETW));
  const size_t remoteAt = AlignUp(addressesAt + sizeof(CSADDR_INFO));
  const size_t nameAt = AlignUp(remoteAt + sizeof(SOCKADDR_BTH));
  const size_t needed = nameAt + (name.size() + 1) * sizeof(WCHAR);
  // Nothing but the needed size is written when the buffer is too short, so the caller can come
  // again with a larger one.
  if (*length < needed) {
    *length = static_cast<DWORD>(needed);
    return WSAEFAULT;
  }
  BYTE* base = reinterpret_cast<BYTE*>(results);
  // Clears every field not set below, so the unused pointers of the record are null.
  std::memset(base, 0, needed);
  auto* addresses = reinterpret_cast<CSADDR_INFO*>(base + addressesAt);
  auto* remote = reinterpret_cast<SOCKADDR_BTH*>(base + remoteAt);
  auto* text = reinterpret_cast<WCHAR*>(base + nameAt);
  std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  remote->addressFamily = AF_BTH;
  remote->btAddr = peer.address;
  addresses->RemoteAddr.lpSockaddr = reinterpret_cast<sockaddr*>(remote);
  addresses->RemoteAddr.iSockaddrLength = sizeof(SOCKADDR_BTH);
  addresses->iSocketType = SOCK_STREAM;
  addresses->iProtocol = BTHPROTO_RFCOMM;
  results->dwSize = sizeof(WSAQUERYSETW);
  results->lpszServiceInstanceName = text;
  results->dwNameSpace = NS_BTH;
  results->dwNumberOfCsAddrs = 1;
  // The record's pointers lead into the caller's own buffer: they hold only while that buffer
  // exists and is not moved, and there is nothing to free separately.
  results->lpcsaBuffer = addresses;
  return ERROR_SUCCESS;
}

}  // namespace

int WSAStartup(WORD version, LPWSADATA data) {
  if (!data)
    return WSAEFAULT;
  // This and the null check return their code directly and leave the last error alone, unlike the
  // other WSA calls here.
  if (LOBYTE(version) < 1)
    return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof *data);
  const WORD highest = MAKEWORD(2, 2);
  // The low byte is the major version, the high byte the minor. A request for 1.1 or 2.0 is
  // granted as asked; 2.2 and above, such as 3.0, get 2.2.
  data->wVersion = LOBYTE(version) > 2 || (LOBYTE(version) == 2 && HIBYTE(version) >= 2) ? highest : version;
  data->wHighVersion = highest;
  std::strcpy(data->szDescription, "Device sockets");
  std::strcpy(data->szSystemStatus, "Running");
  ++startups;
  return 0;
}

int WSACleanup() {
  int count = startups.load();
  // A failed exchange reloads count, so the loop retries with the current value and never takes
  // the counter below 0. On success count still holds the value before the decrement: 1 becomes 0
  // in startups, while count stays 1 and the call succeeds.
  while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {}
  return count > 0 ? 0 : Failure(kNotInitialised);
}

int WSAGetLastError() {
  return static_cast<int>(GetLastError());
}

SOCKET socket(int family, int type, int protocol) {
  DWORD error = 0;
  SOCKET result = OpenSocket(family, type, protocol, &error);
  if (result == INVALID_SOCKET)
    SetLastError(error);
  return result;
}

int connect(SOCKET s, const sockaddr* address, int length) {
  // The length is checked in two steps: first enough to read the family, then, once that is known
  // to be AF_BTH, enough for the whole Bluetooth address. A short address of another family thus
  // reports the family as the error.
  if (!address || length < static_cast<int>(sizeof address->sa_family))
    return Failure(WSAEFAULT);
  if (address->sa_family != AF_BTH)
    return Failure(WSAEAFNOSUPPORT);
  if (length < static_cast<int>(sizeof(SOCKADDR_BTH)))
    return Failure(WSAEFAULT);
  SOCKADDR_BTH device;
  // Copied out because the caller's pointer need not be aligned for SOCKADDR_BTH. Only the device
  // address is used; the port is not passed on.
  std::memcpy(&device, address, sizeof device);
  DWORD error = 0;
  const int result = ConnectToDevice(s, device.btAddr, &error);
  return Result(result, error);
}

int send(SOCKET s, const char* data, int length, int) {
  DWORD error = 0;
  const int result = SendBytes(s, data, length, &error);
  return Result(result, error);
}

int recv(SOCKET s, char* data, int length, int) {
  DWORD error = 0;
  const int result = ReceiveBytes(s, data, length, &error);
  return Result(result, error);
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  if (level != SOL_SOCKET || (option != SO_RCVTIMEO && option != SO_SNDTIMEO))
    return Failure(WSAENOPROTOOPT);
  if (!value || length < static_cast<int>(sizeof(DWORD)))
    return Failure(WSAEFAULT);
  DWORD milliseconds;
  std::memcpy(&milliseconds, value, sizeof milliseconds);
  DWORD error = 0;
  // The value is in milliseconds and counts from the next wait on the socket; 0 removes the limit.
  const int result = SetSocketTimeout(s, option == SO_RCVTIMEO, milliseconds, &error);
  return Result(result, error);
}

// No option is readable: the infrared ones need an infrared socket, which
// this host cannot make.
int getsockopt(SOCKET, int, int, char*, int*) {
  return Failure(WSAENOPROTOOPT);
}

int closesocket(SOCKET s) {
  DWORD error = 0;
  const int result = CloseSocket(s, &error);
  return Result(result, error);
}

int WSALookupServiceBeginW(LPWSAQUERYSETW restrictions, DWORD controlFlags, LPHANDLE lookup) {
  if (!restrictions || !lookup)
    return Failure(WSAEFAULT);
  // Only the search for devices is served; a query for the services of one device lacks
  // LUP_CONTAINERS and is refused.
  if (restrictions->dwNameSpace != NS_BTH || !(controlFlags & LUP_CONTAINERS))
    return Failure(WSAEINVAL);
  if (!device::BluetoothStackPresent())
    return Failure(WSAENETDOWN);
  Lookup* found = new (std::nothrow) Lookup;
  if (!found)
    return Failure(ERROR_NOT_ENOUGH_MEMORY);
  // The inquiry is finished before Begin returns, so Next does not wait for the radio. If it
  // fails, the list is freed here, as no handle exists yet for End to free it.
  if (!Inquire(&found->found)) {
    delete found;
    return Failure(WSAENETDOWN);
  }
  *lookup = Lookups::Instance().Add(found);
  return 0;
}

int WSALookupServiceNextW(HANDLE handle, DWORD, LPDWORD length, LPWSAQUERYSETW results) {
  Lookup* lookup = Lookups::Instance().Find(handle, false);
  if (!lookup)
    return Failure(WSAEINVAL);
  if (!length || !results)
    return Failure(WSAEFAULT);
  // Reached after the last device, and at once when none was found; the look-up stays open until
  // End.
  if (lookup->next >= lookup->found.size())
    return Failure(WSA_E_NO_MORE);
  DWORD error = FillResult(lookup->found[lookup->next], length, results);
  if (error != ERROR_SUCCESS)
    return Failure(error);
  // Moves on only after a filled record, so a call that failed for a short buffer gets the same
  // device on its next try.
  ++lookup->next;
  return 0;
}

int WSALookupServiceEnd(HANDLE handle) {
  Lookup* lookup = Lookups::Instance().Find(handle, true);
  if (!lookup)
    return Failure(WSAEINVAL);
  delete lookup;
  return 0;
}

int BthGetMode(DWORD* mode) {
  if (!mode)
    return ERROR_INVALID_PARAMETER;
  bool on = false;
  std::string reason;
  // The stack check comes first and, when it fails, the radio is not asked. *mode is written only
  // on success.
  if (!device::BluetoothStackPresent() || !device::GetBluetoothRadio(&on, &reason))
    return ERROR_SERVICE_NOT_ACTIVE;
  *mode = on ? BTH_CONNECTABLE : BTH_POWER_OFF;
  return ERROR_SUCCESS;
}

int BthSetMode(DWORD mode) {
  if (mode > BTH_DISCOVERABLE)
    return ERROR_INVALID_PARAMETER;
  std::string reason;
  // The radio knows only on and off, so connectable and discoverable both switch it on, and
  // BthGetMode then reports BTH_CONNECTABLE for either.
  if (!device::BluetoothStackPresent() || !device::SetBluetoothRadio(mode != BTH_POWER_OFF, &reason))
    return ERROR_SERVICE_NOT_ACTIVE;
  return ERROR_SUCCESS;
}
