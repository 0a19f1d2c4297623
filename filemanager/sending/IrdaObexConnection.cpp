// Infrared OBEX connections.

#include "filemanager/sending/IrdaObexConnection.h"

#include <af_irda.h>

#include <cstdio>

// Open builds the service name from the selector in decimal, so selector 5 gives "LSAP-SEL5", and
// leaves the connecting to ConnectAndGreet.
BOOL IrdaObexConnection::Open() {
  SOCKADDR_IRDA address = {};
  address.irdaAddressFamily = AF_IRDA;
  std::memcpy(address.irdaDeviceID, m_deviceId, sizeof m_deviceId);
  std::snprintf(address.irdaServiceName, sizeof address.irdaServiceName, "LSAP-SEL%lu",
                static_cast<unsigned long>(m_selector));
  return ConnectAndGreet(socket(AF_IRDA, SOCK_STREAM, 0), reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// The four id bytes are read as one DWORD in the machine's own byte order.
ULONGLONG IrdaObexConnection::GetAddress() const {
  DWORD id;
  std::memcpy(&id, m_deviceId, sizeof id);
  return id;
}
