// The Bluetooth commands of the device tool.

#include "BluetoothCommand.h"

#include <vocel/bluetooth.h>
#include <vocel/cards.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Reports the failure and hands back exit code 1, so callers can return its result directly.
int Refused(const std::string& failure) {
  std::fprintf(stderr, "vdevice bt: %s\n", failure.c_str());
  return 1;
}

// argv[0] is the word "radio" itself, so argc 1 asks for the state and argc 2 changes it.
int Radio(int argc, char** argv) {
  std::string reason;
  if (argc == 1) {
    bool on = false;
    if (!device::GetBluetoothRadio(&on, &reason))
      return Refused(reason);
    std::printf("%s\n", on ? "on" : "off");
    return 0;
  }
  const std::string mode = argv[1];
  if (argc != 2 || (mode != "on" && mode != "off"))
    return 2;
  return device::SetBluetoothRadio(mode == "on", &reason) ? 0 : Refused(reason);
}

// Same shape as Radio, but the query has no failure path, and a failed change gets a fixed message
// because the call hands back no reason.
int Stack(int argc, char** argv) {
  if (argc == 1) {
    std::printf("%s\n", device::BluetoothStackPresent() ? "on" : "off");
    return 0;
  }
  const std::string mode = argv[1];
  if (argc != 2 || (mode != "on" && mode != "off"))
    return 2;
  return device::SetBluetoothStack(mode == "on") ? 0 : Refused("cannot change \\Windows\\ws2.dll");
}

// peer add NAME ADDRESS [BEHAVIOUR] [STORAGE] | peer remove NAME
int Peer(int argc, char** argv) {
  // Stays empty when nothing follows "peer", which matches neither verb and ends as bad usage.
  const std::string verb = argc >= 2 ? argv[1] : "";
  std::string reason;
  if (verb == "remove" && argc == 3)
    return device::RemoveBluetoothPeer(argv[2], &reason) ? 0 : Refused(reason);
  // The count includes "peer" and "add": 4 is a name and an address alone, 6 has both options as
  // well.
  if (verb != "add" || argc < 4 || argc > 6)
    return 2;
  device::BluetoothPeer peer;
  peer.name = argv[2];
  if (!device::ParseBluetoothAddress(argv[3], &peer.address))
    return Refused("an address is 12 hex digits, with or without ':' (not all zero)");
  // The behaviour and the storage size, in either order.
  bool behaviourGiven = false;
  bool storageGiven = false;
  for (int i = 4; i < argc; ++i) {
    unsigned long long bytes = 0;
    // Each argument is tried as a behaviour first, then as a size. A kind already given is not
    // tried again, so "64M 32M" is refused at the second size. An option left out keeps the value
    // the peer was constructed with.
    if (!behaviourGiven && device::ParsePeerBehaviour(argv[i], &peer.behaviour)) {
      behaviourGiven = true;
    } else if (!storageGiven && device::ParseCardSize(argv[i], &bytes)) {
      peer.storageBytes = bytes;
      storageGiven = true;
    } else {
      return Refused(std::string("neither a behaviour nor a storage size (such as 64M): ") + argv[i]);
    }
  }
  return device::AddBluetoothPeer(peer, &reason) ? 0 : Refused(reason);
}

// Columns are address, behaviour, storage bytes and name; with the name last, a tab inside it
// cannot shift the others.
int Peers() {
  std::vector<device::BluetoothPeer> peers;
  std::string reason;
  if (!device::ListBluetoothPeers(&peers, &reason))
    return Refused(reason);
  for (const device::BluetoothPeer& peer : peers)
    std::printf("%s\t%s\t%llu\t%s\n", device::BluetoothAddressText(peer.address).c_str(),
                device::PeerBehaviourName(peer.behaviour), static_cast<unsigned long long>(peer.storageBytes),
                peer.name.c_str());
  return 0;
}

// The objects a peer received: name and size, one a line, by name.
int Received(const std::string& name) {
  std::vector<device::BluetoothPeer> peers;
  std::string reason;
  if (!device::ListBluetoothPeers(&peers, &reason))
    return Refused(reason);
  // The received folder goes by address while the caller gives a name, so the peer is looked up
  // first. If two share a name, the first one listed is used.
  auto peer = std::find_if(peers.begin(), peers.end(),
                           [&name](const device::BluetoothPeer& candidate) { return candidate.name == name; });
  if (peer == peers.end())
    return Refused("no such peer: " + name);
  const std::string folder = device::BluetoothReceivedFolder(peer->address);
  std::vector<std::pair<std::string, long long>> files;
  // A folder that cannot be opened counts as nothing received: no output and exit code 0.
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      struct stat status;
      // Copied because the next readdir may overwrite the entry.
      const std::string file = entry->d_name;
      // The dot test drops "." and ".." along with hidden files, and S_ISREG leaves out
      // subfolders.
      if (file[0] != '.' && stat((folder + "/" + file).c_str(), &status) == 0 && S_ISREG(status.st_mode))
        files.emplace_back(file, static_cast<long long>(status.st_size));
    }
    closedir(listing);
  }
  // readdir promises no order; pairs compare by name first, byte by byte.
  std::sort(files.begin(), files.end());
  for (const auto& file : files)
    std::printf("%s\t%lld\n", file.first.c_str(), file.second);
  return 0;
}

}  // namespace

int RunBluetoothCommand(int argc, char** argv) {
  const std::string command = argc >= 1 ? argv[0] : "";
  if (command == "radio")
    return Radio(argc, argv);
  if (command == "stack")
    return Stack(argc, argv);
  if (command == "peer")
    return Peer(argc, argv);
  // The argument count is checked here because Peers and Received cannot see it; a wrong count
  // falls through to bad usage.
  if (command == "peers" && argc == 1)
    return Peers();
  if (command == "received" && argc == 2)
    return Received(argv[1]);
  return 2;
}
