// The device's simulated Bluetooth: the layer's own interface, for the device
// tool, the sockets and the tests.
//
// One device process, vbluetooth, serves each device root: it holds the
// radio's mode and the peers that discovery finds, and runs for each peer an
// OBEX object-push receiver that stores each object it receives in the peer's
// folder <root>/bluetooth/received/<address>/. An RFCOMM connect to a peer's
// address reaches its receiver over <run>/bluetooth/<address>.sock. The mode
// and the peers are kept in <root>/bluetooth/ across the process's ends.
//
// The stack is present while "\Windows\ws2.dll" exists (SetBluetoothStack).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace device {

// How a simulated peer's receiver answers: as a receiver should, or in one
// of the ways a real peer may misbehave.
enum class PeerBehaviour {
  Accept,      // stores what it receives
  Split,       // each answer in pieces that arrive one by one
  Long,        // connect answer with a 300-byte header, larger than a small reader's buffer
  Small,       // announces and enforces a maximum packet length of 255 bytes
  Refuse,      // answers connect with 0xC3 (forbidden)
  RefusePut,   // connects, answers every put with 0xC3
  Silent,      // never answers
  Garbage,     // answers connect with bytes that are no packet
  HangUp,      // closes the connection after the first body packet
  Drip,        // announces every answer as the longest packet and sends it a byte every 100 ms
  Stall,       // answers the connect, then never again
};

// What a peer stores when its storage size is not given.
constexpr uint64_t kDefaultPeerStorageBytes = 64ull << 20;

struct BluetoothPeer {
  std::string name;  // UTF-8, printable, at most 248 bytes
  uint64_t address = 0;
  PeerBehaviour behaviour = PeerBehaviour::Accept;
  // What its received objects may take together; an object that does not
  // fit is refused (0xCD) and nothing of it stays.
  uint64_t storageBytes = kDefaultPeerStorageBytes;
};

// The 12 hex digits of an address; ParseBluetoothAddress takes them with or
// without ':' between the bytes (false for anything else, or 0).
std::string BluetoothAddressText(uint64_t address);
bool ParseBluetoothAddress(const std::string& text, uint64_t* address);
const char* PeerBehaviourName(PeerBehaviour behaviour);
bool ParsePeerBehaviour(const std::string& text, PeerBehaviour* behaviour);

// Makes "\Windows\ws2.dll" (the stack is present) or removes it.
bool SetBluetoothStack(bool present);
bool BluetoothStackPresent();

// Requests to the device's Bluetooth process (started when none runs). False
// with a reason on a refused request or when the process cannot be reached.
bool GetBluetoothRadio(bool* on, std::string* reason);
bool SetBluetoothRadio(bool on, std::string* reason);
bool AddBluetoothPeer(const BluetoothPeer& peer, std::string* reason);
bool RemoveBluetoothPeer(const std::string& name, std::string* reason);
bool ListBluetoothPeers(std::vector<BluetoothPeer>* peers, std::string* reason);

// Where a peer's receiver stores what it received (host path), and where it
// listens.
std::string BluetoothReceivedFolder(uint64_t address);
std::string BluetoothPeerSocket(uint64_t address);

// The body of vbluetooth (vocel/deviceprocess.h).
int RunBluetoothService(int readyFd);

}  // namespace device
