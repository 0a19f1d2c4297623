// Texts of the device's Bluetooth: addresses, peer behaviours, the stack's
// marker file and the host paths of a peer.

#include "bluetooth/BluetoothWire.h"

#include <vocel/bluetooth.h>
#include <vocel/device.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

using namespace platform::bluetooth;

const struct {
  PeerBehaviour behaviour;
  const char* name;
} kBehaviours[] = {
    {PeerBehaviour::Accept, "accept"},   {PeerBehaviour::Split, "split"},
    {PeerBehaviour::Long, "long"},       {PeerBehaviour::Small, "small"},
    {PeerBehaviour::Refuse, "refuse"},   {PeerBehaviour::RefusePut, "refuse-put"},
    {PeerBehaviour::Silent, "silent"},   {PeerBehaviour::Garbage, "garbage"},
    {PeerBehaviour::HangUp, "hangup"},
};

constexpr uint64_t kAddressMask = 0xFFFFFFFFFFFFull;

std::string StackMarker() {
  return FileSystemRoot() + "/Windows/ws2.dll";
}

}  // namespace

std::string BluetoothAddressText(uint64_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(address & kAddressMask));
  return text;
}

bool ParseBluetoothAddress(const std::string& text, uint64_t* address) {
  uint64_t value = 0;
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':' && digits % 2 == 0 && digits > 0 && i + 1 < text.size())
      continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)) || ++digits > 12)
      return false;
    value = value << 4 | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                             : std::toupper(c) - 'A' + 10);
  }
  if (digits != 12 || value == 0)
    return false;
  *address = value;
  return true;
}

const char* PeerBehaviourName(PeerBehaviour behaviour) {
  for (const auto& entry : kBehaviours) {
    if (entry.behaviour == behaviour)
      return entry.name;
  }
  return "accept";
}

bool ParsePeerBehaviour(const std::string& text, PeerBehaviour* behaviour) {
  for (const auto& entry : kBehaviours) {
    if (text == entry.name) {
      *behaviour = entry.behaviour;
      return true;
    }
  }
  return false;
}

bool SetBluetoothStack(bool present) {
  const std::string marker = StackMarker();
  if (!present)
    return unlink(marker.c_str()) == 0 || errno == ENOENT;
  mkdir((FileSystemRoot() + "/Windows").c_str(), 0755);
  int file = open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  return file >= 0 && close(file) == 0;
}

bool BluetoothStackPresent() {
  struct stat status;
  return stat(StackMarker().c_str(), &status) == 0;
}

std::string BluetoothReceivedFolder(uint64_t address) {
  return Root() + "/" + kStateFolder + "/" + kReceivedFolder + "/" + BluetoothAddressText(address);
}

std::string BluetoothPeerSocket(uint64_t address) {
  return RunFolder() + "/" + kRunSubfolder + "/" + BluetoothAddressText(address) + ".sock";
}

}  // namespace device

namespace platform::bluetooth {

std::string PeerLine(const device::BluetoothPeer& peer) {
  return device::BluetoothAddressText(peer.address) + "\t" + device::PeerBehaviourName(peer.behaviour) + "\t" +
         peer.name + "\n";
}

bool ParsePeerLine(const std::string& line, device::BluetoothPeer* peer) {
  const size_t firstTab = line.find('\t');
  const size_t secondTab = firstTab == std::string::npos ? firstTab : line.find('\t', firstTab + 1);
  if (secondTab == std::string::npos || secondTab + 1 == line.size())
    return false;
  peer->name = line.substr(secondTab + 1);
  return device::ParseBluetoothAddress(line.substr(0, firstTab), &peer->address) &&
         device::ParsePeerBehaviour(line.substr(firstTab + 1, secondTab - firstTab - 1), &peer->behaviour);
}

}  // namespace platform::bluetooth
