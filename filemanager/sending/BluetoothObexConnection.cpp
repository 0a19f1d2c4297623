// Bluetooth OBEX connections.

#include "filemanager/sending/BluetoothObexConnection.h"

#include <ws2bth.h>

namespace {

// The OBEX Object Push service class; port 0 lets the stack find its channel.
constexpr GUID kObjectPushService = {0x00001105, 0x0000, 0x1000, {0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB}};

}  // namespace

BOOL BluetoothObexConnection::Open() {
  SOCKADDR_BTH address = {};
  address.addressFamily = AF_BTH;
  address.btAddr = m_address;
  address.serviceClassId = kObjectPushService;
  address.port = 0;
  return ConnectAndGreet(socket(AF_BTH, SOCK_STREAM, BTHPROTO_RFCOMM), reinterpret_cast<const sockaddr*>(&address),
                         sizeof address);
}
