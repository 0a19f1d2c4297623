// One OBEX object-push session of a simulated peer: reads the sender's
// packets whole, stores each object it receives in the peer's folder, and
// answers as the peer's behaviour says (vocel/bluetooth.h). What the peer
// stores never exceeds its storage size.
#pragma once

#include "file/HostFd.h"

#include <vocel/bluetooth.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::bluetooth {

// What a receiver needs of its peer; copied, so that it does not depend on
// the service's list, which changes meanwhile.
struct ReceiverSetup {
  std::string folder;  // the peer's received folder, relative to the root
  device::PeerBehaviour behaviour = device::PeerBehaviour::Accept;
  uint64_t storageBytes = 0;
};

// Receivers served at once by one process, all peers together. Beyond it a
// connection is closed at once: its sender sees the peer hang up.
constexpr unsigned kMaxReceivers = 16;

// Serves connection (taken over) with a receiver on a thread of its own.
// False, with the connection closed, when kMaxReceivers serve already or no
// thread can be started (the process goes on serving the others).
bool StartReceiver(int connection, const ReceiverSetup& setup);

// Receivers running now.
unsigned RunningReceivers();

class ObexReceiver {
 public:
  ObexReceiver(int connection, const ReceiverSetup& setup) : m_connection(connection), m_setup(setup) {}
  ~ObexReceiver();
  ObexReceiver(const ObexReceiver&) = delete;
  ObexReceiver& operator=(const ObexReceiver&) = delete;

  // Serves the connection until the sender closes it, misbehaves or stays
  // silent too long; closes it.
  void Run();

 private:
  enum class Take { Taken, Bad, Full };

  bool ReadPacket(std::vector<uint8_t>* packet);
  bool Answer(uint8_t code, const std::vector<uint8_t>& headers = {});
  bool Drip(const std::vector<uint8_t>& reply);
  bool OnConnect(const std::vector<uint8_t>& packet);
  bool OnPut(const std::vector<uint8_t>& packet);
  Take TakeHeaders(const std::vector<uint8_t>& packet, size_t start, bool* sawBody);
  Take TakeBody(const uint8_t* data, size_t count);
  bool OpenIncoming();
  bool StoreObject();
  void DropObject();
  uint64_t StoredBytes() const;

  int m_connection;
  ReceiverSetup m_setup;
  HostFd m_folder;
  bool m_connected = false;
  std::u16string m_name;  // of the object being received
  int m_incoming = -1;    // its bytes so far
  std::string m_incomingName;
  uint64_t m_incomingBytes = 0;
  uint64_t m_room = 0;    // what the peer's storage still takes
};

}  // namespace platform::bluetooth
