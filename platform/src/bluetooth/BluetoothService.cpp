// vbluetooth's body: the device's radio, its peers and their receivers. The
// main thread serves control requests (read side by side, so a silent
// requester holds up nobody) and accepts connections to the peers; each of
// those is served by a thread of its own (ObexReceiver), at most
// kMaxReceivers at once, which keeps only its own copies of what it needs.
// Reports go to standard error (<run>/bluetooth.log).

#include "bluetooth/BluetoothWire.h"
#include "bluetooth/ObexReceiver.h"
#include "device/HostFile.h"
#include "device/DeviceProcessSupport.h"
#include "device/RootFiles.h"
#include "device/ServiceLock.h"
#include "file/HostFd.h"
#include "ipc/RequestPool.h"
#include "ipc/RunFiles.h"
#include "ipc/SocketIo.h"

#include <vocel/bluetooth.h>
#include <vocel/device.h>
#include <vocel/deviceprocess.h>

#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::bluetooth {

namespace {

using device::BluetoothPeer;

// How often the process looks whether its root is still there.
constexpr int kWatchMs = 500;
constexpr int kBacklog = 8;

// A name a peer may have: printable, no tab, within the limit.
bool IsPeerName(const std::string& name) {
  // The limit counts bytes, not characters. Bytes from 0x80 up pass, so UTF-8 names are possible;
  // line breaks are refused with the other control characters because the peers file has one line
  // per peer.
  if (name.empty() || name.size() > kMaxNameBytes)
    return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F)
      return false;
  }
  return true;
}

// The socket is -1 while nobody listens for the peer. There is no destructor, so a listener must
// go through CloseListener before it is dropped.
struct Listener {
  BluetoothPeer peer;
  int socket = -1;
};

// A control request is one line.
size_t LineEnd(const std::string& bytes, bool*) {
  // Gives the length of the first whole request with its line feed, or 0 while the line is still
  // incomplete: "peers\n" gives 6.
  const size_t end = bytes.find('\n');
  return end == std::string::npos ? 0 : end + 1;
}

constexpr ipc::RequestPool::Limits kControlLimits = {kMaxPendingRequests, kMaxRequestBytes, kRequestMs};

// The main thread alone uses this state, so it has no lock. A request that changes something
// updates the members first, then the sockets, then the files; an error from storing therefore
// comes when the change is already in force.
class BluetoothService {
 public:
  explicit BluetoothService(int readyFd) : m_readyFd(readyFd) {}
  ~BluetoothService();
  int Run();

 private:
  bool Start();
  void LoadState();
  bool SaveState() const;
  std::string Answer(const std::string& request);
  std::string AddPeer(const std::string& arguments);
  std::string RemovePeer(const std::string& name);
  std::string ListPeers() const;
  // One line per peer: address, behaviour and name, tab-separated.
  std::string PeerLines() const;
  std::string SetRadio(bool on);
  // Listens for each peer while the radio is on; closes them all otherwise.
  void UpdateListeners();
  void OpenListener(Listener* listener);
  void CloseListener(Listener* listener);
  void Accept(const Listener& listener);

  int m_readyFd;
  ServiceLock m_lock{kBluetoothLock};
  // Must be declared before m_stateFolder, whose initial value is built from it.
  std::string m_root = device::Root();
  std::string m_stateFolder = m_root + "/" + kStateFolder;
  std::string m_socketFolder;
  std::string m_controlPath;
  int m_control = -1;
  ipc::RequestPool m_requests{kControlLimits, LineEnd};
  bool m_radioOn = false;
  // Kept in the order of adding, which is also the order of the answers and of the peers file.
  std::vector<Listener> m_peers;
};

BluetoothService::~BluetoothService() {
  device::TellStarter(&m_readyFd, false);
  for (Listener& listener : m_peers)
    CloseListener(&listener);
}

// The order matters. The lock comes first, so that one process at a time uses the state and the
// sockets; the state is loaded before any listener opens; and the starter hears of success last,
// when requests can already connect.
bool BluetoothService::Start() {
  if (!TakeTheRoot(&m_lock, &m_readyFd))
    return false;
  if (!ipc::EnsureRunSubfolder(kRunSubfolder, &m_socketFolder)) {
    ReportFromDeviceProcess("cannot make the socket folder of " + m_root);
    return false;
  }
  // The descriptor itself is not used: opening makes the folder if it is missing, and the state
  // files need it.
  HostFd state(OpenRootFolder(kStateFolder, true));
  LoadState();
  m_controlPath = m_socketFolder + "/" + kControlSocket;
  m_control = ipc::BindListening(m_socketFolder, m_controlPath, kBacklog);
  if (m_control < 0) {
    ReportFromDeviceProcess("cannot listen at " + m_controlPath);
    return false;
  }
  UpdateListeners();
  device::TellStarter(&m_readyFd, true);
  return true;
}

void BluetoothService::LoadState() {
  std::string text;
  std::string word;
  // The radio is on only when the file's first word is "on"; a missing, empty or different file
  // means off.
  m_radioOn = device::ReadSmallHostFile(m_stateFolder + "/" + kRadioFile, kMaxStateFileBytes, &text) &&
              std::istringstream(text) >> word && word == "on";
  if (!device::ReadSmallHostFile(m_stateFolder + "/" + kPeersFile, kMaxStateFileBytes, &text))
    text.clear();
  std::istringstream peers(text);
  std::string line;
  // A line that does not parse is skipped without losing the others, but it is gone from the file
  // after the next SaveState, which writes only the peers in memory.
  while (std::getline(peers, line) && m_peers.size() < kMaxPeers) {
    Listener listener;
    if (ParsePeerLine(line, &listener.peer) && IsPeerName(listener.peer.name))
      m_peers.push_back(listener);
  }
}

// Each file is replaced whole, so a reader never sees half.
bool BluetoothService::SaveState() const {
  // When the radio file cannot be replaced, the peers file is not tried.
  return device::ReplaceHostFile(m_stateFolder + "/" + kRadioFile, m_radioOn ? "on\n" : "off\n") &&
         device::ReplaceHostFile(m_stateFolder + "/" + kPeersFile, PeerLines());
}

int BluetoothService::Run() {
  // A start can end without serving and still be no failure: a readiness descriptor that is
  // already given up (negative) means exit code 0, one still held means 1.
  if (!Start())
    return m_readyFd < 0 ? 0 : 1;
  for (;;) {
    // A root that is gone ends the process at once, touching nothing.
    if (!HostPathExists(m_root))
      _exit(0);
    // Built anew each round, since requests and listeners come and go. The control socket must
    // stay the first entry, because its result is read from watched[0].
    std::vector<pollfd> watched = {{m_control, POLLIN, 0}};
    m_requests.AddWatches(&watched);
    for (const Listener& listener : m_peers) {
      if (listener.socket >= 0)
        watched.push_back({listener.socket, POLLIN, 0});
    }
    // After a failed poll, as when a signal interrupts it, the results mean nothing, so the round
    // starts over.
    if (poll(watched.data(), watched.size(), m_requests.TimeoutMs(kWatchMs)) < 0)
      continue;
    if (watched[0].revents & POLLIN)
      m_requests.Accept(m_control);
    m_requests.Collect(watched, [this](const std::string& request) {
      return Answer(request.substr(0, request.size() - 1));  // without its line end
    });
    // Looks each descriptor up in the peers as they are now, since a request answered just above
    // may have removed some or switched the radio off. The control socket and the requesters'
    // connections match no listener and are passed over.
    for (const pollfd& each : watched) {
      if (!(each.revents & POLLIN))
        continue;
      for (const Listener& listener : m_peers) {
        if (listener.socket == each.fd)
          Accept(listener);
      }
    }
  }
}

void BluetoothService::Accept(const Listener& listener) {
  int connection = accept4(listener.socket, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0)
    return;
  // A process of another user is cut off without an answer.
  if (!ipc::PeerIsSameUser(connection)) {
    close(connection);
    return;
  }
  ReceiverSetup setup;
  // Relative to the device root, unlike BluetoothReceivedFolder, which gives the full host path of
  // the same folder.
  setup.folder = std::string(kStateFolder) + "/" + kReceivedFolder + "/" +
                 device::BluetoothAddressText(listener.peer.address);
  setup.behaviour = listener.peer.behaviour;
  setup.storageBytes = listener.peer.storageBytes;
  if (!StartReceiver(connection, setup))
    ReportFromDeviceProcess("a connection to " + listener.peer.name + " is refused: " +
                            std::to_string(RunningReceivers()) + " receivers serve already or no thread starts");
}

// The verb ends at the first space and the rest is its argument, so "radio" asks for the mode and
// "radio on" sets it. Each answer starts with a status line, "ok" or "error" with a reason, which
// the client's Ask splits off.
std::string BluetoothService::Answer(const std::string& request) {
  const size_t space = request.find(' ');
  const std::string verb = request.substr(0, space);
  const std::string arguments = space == std::string::npos ? std::string() : request.substr(space + 1);
  if (verb == "radio" && arguments.empty())
    return std::string("ok\n") + (m_radioOn ? "on" : "off") + "\n";
  if (verb == "radio" && (arguments == "on" || arguments == "off"))
    return SetRadio(arguments == "on");
  if (verb == "peers" && arguments.empty())
    return ListPeers();
  if (verb == "inquiry" && arguments.empty())
    return m_radioOn ? ListPeers() : "error the radio is off\n";
  if (verb == "add")
    return AddPeer(arguments);
  if (verb == "remove")
    return RemovePeer(arguments);
  return "error unknown request\n";
}

// "add ADDRESS BEHAVIOUR STORAGE NAME"
std::string BluetoothService::AddPeer(const std::string& arguments) {
  // Reads three words, skips the blanks after them and takes the rest of the line as the name:
  // "0011AABBCCDD accept 1024 My phone" names the peer "My phone". Nothing is stored until every
  // check has passed.
  std::istringstream fields(arguments);
  std::string address;
  std::string behaviour;
  std::string storage;
  Listener listener;
  if (!(fields >> address >> behaviour >> storage) || !std::getline(fields >> std::ws, listener.peer.name) ||
      !device::ParseBluetoothAddress(address, &listener.peer.address) ||
      !device::ParsePeerBehaviour(behaviour, &listener.peer.behaviour) ||
      !ParseStorageBytes(storage, &listener.peer.storageBytes))
    return "error bad request\n";
  if (!IsPeerName(listener.peer.name))
    return "error a name is printable text of at most 248 bytes\n";
  if (m_peers.size() >= kMaxPeers)
    return "error too many peers\n";
  // The name is the key for removal, and the address makes the socket path and the folder for
  // received files, so neither may occur twice.
  for (const Listener& other : m_peers) {
    if (other.peer.name == listener.peer.name || other.peer.address == listener.peer.address)
      return "error a peer with that name or address exists\n";
  }
  m_peers.push_back(listener);
  // Opens the new peer's listener if the radio is on; peers that listen already are left alone.
  UpdateListeners();
  return SaveState() ? "ok\n" : "error cannot store the peers\n";
}

std::string BluetoothService::RemovePeer(const std::string& name) {
  for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
    if (it->peer.name == name) {
      // Must come before the erase, which would leave the socket open and its path in place. The
      // erase makes the iterator invalid, so the loop is left right after it.
      CloseListener(&*it);
      m_peers.erase(it);
      return SaveState() ? "ok\n" : "error cannot store the peers\n";
    }
  }
  return "error no such peer\n";
}

std::string BluetoothService::ListPeers() const {
  return "ok\n" + PeerLines();
}

std::string BluetoothService::PeerLines() const {
  std::string lines;
  for (const Listener& listener : m_peers)
    lines += PeerLine(listener.peer);
  return lines;
}

std::string BluetoothService::SetRadio(bool on) {
  m_radioOn = on;
  UpdateListeners();
  return SaveState() ? "ok\n" : "error cannot store the mode\n";
}

// May be called at any time, as open listeners are not opened again. A peer whose listener failed
// to open keeps -1 and gets another try at the next call with the radio on.
void BluetoothService::UpdateListeners() {
  for (Listener& listener : m_peers) {
    if (m_radioOn && listener.socket < 0)
      OpenListener(&listener);
    else if (!m_radioOn)
      CloseListener(&listener);
  }
}

// A failure is reported but concerns this peer only: it stays in the list and the others go on.
void BluetoothService::OpenListener(Listener* listener) {
  const std::string path = device::BluetoothPeerSocket(listener->peer.address);
  listener->socket = ipc::BindListening(m_socketFolder, path, kBacklog);
  if (listener->socket < 0)
    ReportFromDeviceProcess("cannot listen at " + path);
}

// Ends only the listening, so connections accepted earlier go on. The path is removed first, so no
// new connection can find it, and the -1 makes a second call do nothing.
void BluetoothService::CloseListener(Listener* listener) {
  if (listener->socket < 0)
    return;
  unlink(device::BluetoothPeerSocket(listener->peer.address).c_str());
  close(listener->socket);
  listener->socket = -1;
}

}  // namespace

}  // namespace platform::bluetooth

namespace device {

// The service object lasts until Run's result is taken; its destructor then tells a starter that
// still waits that the start failed.
int RunBluetoothService(int readyFd) {
  return platform::bluetooth::BluetoothService(readyFd).Run();
}

}  // namespace device
