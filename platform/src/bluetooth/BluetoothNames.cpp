// Texts of the device's Bluetooth: addresses, peer behaviours, the stack's
// marker file and the host paths of a peer.

#include "bluetooth/BluetoothWire.h"
#include "device/RootFiles.h"
#include "file/HostFd.h"
#include "file/PathMap.h"

#include <vocel/bluetooth.h>
#include <vocel/device.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

using namespace platform::bluetooth;

// Serves both directions, name to behaviour and back. The names are also written to the peers
// file, so a renamed entry makes stored lines with the old name unreadable.
const struct {
  PeerBehaviour behaviour;
  const char* name;
} kBehaviours[] = {
    {PeerBehaviour::Accept, "accept"},   {PeerBehaviour::Split, "split"},
    {PeerBehaviour::Long, "long"},       {PeerBehaviour::Small, "small"},
    {PeerBehaviour::Refuse, "refuse"},   {PeerBehaviour::RefusePut, "refuse-put"},
    {PeerBehaviour::Silent, "silent"},   {PeerBehaviour::Garbage, "garbage"},
    {PeerBehaviour::HangUp, "hangup"},   {PeerBehaviour::Drip, "drip"},
    {PeerBehaviour::Stall, "stall"},
};

constexpr uint64_t kAddressMask = 0xFFFFFFFFFFFFull;

// The stack's marker "\Windows\ws2.dll", relative to the root.
constexpr char kSystemFolder[] = "fs/Windows";
constexpr char kStackMarker[] = "ws2.dll";

}  // namespace

// The mask keeps the low 48 bits, so the text is exactly twelve digits and fits the buffer with
// its terminator: 0x1A2B gives "000000001A2B".
std::string BluetoothAddressText(uint64_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%012llX", static_cast<unsigned long long>(address & kAddressMask));
  return text;
}

// Takes "001122334455" as well as "00:11:22:33:44:55", in either case. A colon is skipped only
// after a whole pair of digits and not at the end of the text. The address is written only on
// success.
bool ParseBluetoothAddress(const std::string& text, uint64_t* address) {
  uint64_t value = 0;
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':' && digits % 2 == 0 && digits > 0 && i + 1 < text.size())
      continue;
    // The digit is counted before it is shifted in, so a thirteenth is refused and the value stays
    // within 48 bits.
    if (!std::isxdigit(static_cast<unsigned char>(c)) || ++digits > 12)
      return false;
    value = value << 4 | static_cast<uint64_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                             : std::toupper(c) - 'A' + 10);
  }
  // Shorter texts are not padded, and the address of all zeros is refused.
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

// Both directions may be repeated: removing a marker or a folder that is not there succeeds, and
// so does setting a marker that exists.
bool SetBluetoothStack(bool present) {
  platform::HostFd windows(platform::OpenRootFolder(kSystemFolder, present));
  if (!windows.IsOpen())
    return !present && errno == ENOENT;
  if (!present)
    return unlinkat(windows.Get(), kStackMarker, 0) == 0 || errno == ENOENT;
  // Without O_TRUNC an existing marker keeps its content. O_NONBLOCK keeps the open from waiting
  // for a reader should the name belong to a FIFO.
  platform::HostFd marker(platform::OpenBeneath(windows.Get(), kStackMarker, O_WRONLY | O_CREAT | O_NONBLOCK, 0644));
  return marker.IsOpen();
}

// Only a regular file counts; a symbolic link of that name is not followed and means no stack.
bool BluetoothStackPresent() {
  platform::HostFd windows(platform::OpenRootFolder(kSystemFolder, false));
  struct stat status;
  return windows.IsOpen() && fstatat(windows.Get(), kStackMarker, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

std::string BluetoothReceivedFolder(uint64_t address) {
  return Root() + "/" + kStateFolder + "/" + kReceivedFolder + "/" + BluetoothAddressText(address);
}

// Built from the address alone, so the service finds the same path when it opens a peer's listener
// and when it removes it.
std::string BluetoothPeerSocket(uint64_t address) {
  return RunFolder() + "/" + kRunSubfolder + "/" + BluetoothAddressText(address) + ".sock";
}

}  // namespace device

namespace platform::bluetooth {

std::string PeerLine(const device::BluetoothPeer& peer) {
  return device::BluetoothAddressText(peer.address) + "\t" + device::PeerBehaviourName(peer.behaviour) + "\t" +
         std::to_string(peer.storageBytes) + "\t" + peer.name + "\n";
}

// The digits-only test keeps out signs and blanks, which strtoull would accept. Twenty digits are
// enough for the largest value, 18446744073709551615.
bool ParseStorageBytes(const std::string& text, uint64_t* bytes) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  // strtoull reports overflow only through errno, so an older error must be cleared first;
  // 99999999999999999999 passes the length test and is refused here.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0)
    return false;
  *bytes = value;
  return true;
}

// A name holds no tab, so the fields are the text between the tabs: three
// of them in a peers file written before peers had a storage size.
bool ParsePeerLine(const std::string& line, device::BluetoothPeer* peer) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Stops after three tabs. "001122334455\taccept\t1024\tPhone" gives three fields and the name
  // "Phone"; the older "001122334455\taccept\tPhone" gives two fields and the same name.
  for (size_t tab; fields.size() < 3 && (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  if (fields.size() < 2 || start == line.size())
    return false;
  peer->name = line.substr(start);
  // Stands for lines without a size; a third field replaces it. The peer may be partly filled when
  // a later check fails, so callers drop it on false.
  peer->storageBytes = device::kDefaultPeerStorageBytes;
  if (fields.size() == 3 && !ParseStorageBytes(fields[2], &peer->storageBytes))
    return false;
  return device::ParseBluetoothAddress(fields[0], &peer->address) &&
         device::ParsePeerBehaviour(fields[1], &peer->behaviour);
}

}  // namespace platform::bluetooth
