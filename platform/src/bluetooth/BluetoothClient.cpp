// The device's Bluetooth as programs and the device tool reach it.

#include "bluetooth/BluetoothClient.h"

#include "bluetooth/BluetoothWire.h"
#include "device/ServiceStarter.h"
#include "ipc/SocketIo.h"

#include <vocel/device.h>

#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

namespace platform::bluetooth {

// One connection carries one request and one answer. The first line of the answer is the status
// and the rest goes to the caller as it came: "ok\non\n" gives the data "on\n". On failure data
// stays untouched and reason is set.
bool Ask(const std::string& request, std::string* data, std::string* reason) {
  if (!StartDeviceProgram(kBluetoothProgram, kBluetoothLock)) {
    *reason = "the device's Bluetooth process does not start";
    return false;
  }
  const std::string path = device::RunFolder() + "/" + kRunSubfolder + "/" + kControlSocket;
  int connection = ipc::ConnectToPeer(path, kRequestMs);
  if (connection < 0) {
    *reason = "the device's Bluetooth process does not answer";
    return false;
  }
  const std::string line = request + "\n";
  std::string answer;
  bool sent = ipc::WriteAll(connection, line.data(), line.size());
  // Ends the request's direction only; the answer can still come back on the same connection.
  shutdown(connection, SHUT_WR);
  const uint64_t deadline = ipc::MonotonicMs() + kRequestMs;
  char block[4096];
  size_t got = 0;
  // A short answer ends the loop with a block that is not full, so the bytes are appended before
  // the end is looked at. One deadline covers the whole answer, not each block.
  while (sent && answer.size() < kMaxAnswerBytes) {
    ipc::ReadEnd end = ipc::ReadBefore(connection, block, sizeof block, deadline, &got);
    answer.append(block, got);
    if (end != ipc::ReadEnd::Complete)
      break;
  }
  close(connection);
  const size_t lineEnd = answer.find('\n');
  if (lineEnd == std::string::npos) {
    *reason = "the device's Bluetooth process gave no answer";
    return false;
  }
  const std::string status = answer.substr(0, lineEnd);
  // The 6 is the length of "error ": the status "error the radio is off" becomes the reason "the
  // radio is off".
  if (status != "ok") {
    *reason = status.compare(0, 6, "error ") == 0 ? status.substr(6) : status;
    return false;
  }
  *data = answer.substr(lineEnd + 1);
  return true;
}

// Empty data is a valid empty list. After a bad line the list holds the peers before it, so use it
// only on true.
bool ParsePeers(const std::string& data, std::vector<device::BluetoothPeer>* peers) {
  peers->clear();
  std::istringstream lines(data);
  std::string line;
  while (std::getline(lines, line)) {
    device::BluetoothPeer peer;
    if (!ParsePeerLine(line, &peer))
      return false;
    peers->push_back(peer);
  }
  return true;
}

// The service answers an inquiry with an error status while the radio is off, so Ask itself turns
// that into false.
bool Inquire(std::vector<device::BluetoothPeer>* peers) {
  std::string data;
  std::string reason;
  return Ask("inquiry", &data, &reason) && ParsePeers(data, peers);
}

}  // namespace platform::bluetooth

namespace device {

using platform::bluetooth::Ask;

namespace {

// A request is one line: a name with a line break would end it early.
bool FitsOneLine(const std::string& name, std::string* reason) {
  if (name.find_first_of("\r\n") == std::string::npos)
    return true;
  *reason = "a name is one line";
  return false;
}

}  // namespace

bool GetBluetoothRadio(bool* on, std::string* reason) {
  std::string data;
  if (!Ask("radio", &data, reason))
    return false;
  *on = data == "on\n";
  return true;
}

bool SetBluetoothRadio(bool on, std::string* reason) {
  std::string data;
  return Ask(on ? "radio on" : "radio off", &data, reason);
}

// The name goes last because it may hold spaces: in "add 0011AABBCCDD accept 1024 My phone" the
// service reads three words and takes the rest as the name.
bool AddBluetoothPeer(const BluetoothPeer& peer, std::string* reason) {
  std::string data;
  if (!FitsOneLine(peer.name, reason))
    return false;
  return Ask("add " + BluetoothAddressText(peer.address) + " " + PeerBehaviourName(peer.behaviour) + " " +
                 std::to_string(peer.storageBytes) + " " + peer.name,
             &data, reason);
}

bool RemoveBluetoothPeer(const std::string& name, std::string* reason) {
  std::string data;
  if (!FitsOneLine(name, reason))
    return false;
  return Ask("remove " + name, &data, reason);
}

// Lists the peers whether the radio is on or off, unlike Inquire.
bool ListBluetoothPeers(std::vector<BluetoothPeer>* peers, std::string* reason) {
  std::string data;
  if (!Ask("peers", &data, reason))
    return false;
  if (platform::bluetooth::ParsePeers(data, peers))
    return true;
  *reason = "the device's Bluetooth process answered nonsense";
  return false;
}

}  // namespace device
