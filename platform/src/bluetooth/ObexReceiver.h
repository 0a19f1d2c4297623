// One OBEX object-push session of a simulated peer: reads the sender's
// packets whole, stores each object it receives in the peer's folder, and
// answers as the peer's behaviour says (vocel/bluetooth.h).
#pragma once

#include <vocel/bluetooth.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::bluetooth {

class ObexReceiver {
 public:
  ObexReceiver(int connection, std::string folder, device::PeerBehaviour behaviour)
      : m_connection(connection), m_folder(std::move(folder)), m_behaviour(behaviour) {}
  ~ObexReceiver();
  ObexReceiver(const ObexReceiver&) = delete;
  ObexReceiver& operator=(const ObexReceiver&) = delete;

  // Serves the connection until the sender closes it, misbehaves or stays
  // silent too long; closes it.
  void Run();

 private:
  bool ReadPacket(std::vector<uint8_t>* packet);
  bool Answer(uint8_t code, const std::vector<uint8_t>& headers = {});
  bool OnConnect(const std::vector<uint8_t>& packet);
  bool OnPut(const std::vector<uint8_t>& packet);
  bool TakeHeaders(const std::vector<uint8_t>& packet, size_t start, bool* sawBody);
  bool OpenIncoming();
  bool StoreObject();
  void DropObject();

  int m_connection;
  std::string m_folder;
  device::PeerBehaviour m_behaviour;
  bool m_connected = false;
  std::u16string m_name;  // of the object being received
  int m_incoming = -1;    // its bytes so far
  std::string m_incomingPath;
};

}  // namespace platform::bluetooth
