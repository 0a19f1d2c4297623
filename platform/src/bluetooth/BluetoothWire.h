// The Bluetooth process's names and its request form: one text line in, the
// answer "ok" or "error <reason>" on the first line and its data after it,
// then the end of the stream.
#pragma once

#include <vocel/bluetooth.h>

#include <string>

namespace platform::bluetooth {

constexpr char kBluetoothProgram[] = "vbluetooth";
constexpr char kBluetoothLock[] = "bluetooth";
constexpr char kRunSubfolder[] = "bluetooth";  // <run>/bluetooth: the sockets
constexpr char kControlSocket[] = "control.sock";
constexpr char kStateFolder[] = "bluetooth";  // <root>/bluetooth: mode, peers, received objects
constexpr char kRadioFile[] = "radio";
constexpr char kPeersFile[] = "peers";
constexpr char kReceivedFolder[] = "received";

constexpr unsigned kMaxRequestBytes = 512;
// Control connections read at once (RequestPool).
constexpr unsigned kMaxPendingRequests = 16;
// The radio file and the peers file (64 peers of one line each).
constexpr size_t kMaxStateFileBytes = 64 * 1024;
constexpr unsigned kMaxAnswerBytes = 1 << 20;
constexpr unsigned kRequestMs = 2000;
constexpr unsigned kMaxPeers = 64;
constexpr unsigned kMaxNameBytes = 248;

// One peer as a line of the peers file and of the answers:
// "ADDRESS\tBEHAVIOUR\tSTORAGE\tNAME\n" (STORAGE in bytes).
std::string PeerLine(const device::BluetoothPeer& peer);
// One such line without its end (or one without STORAGE, as older peers
// files hold them); false when a field is missing or bad.
bool ParsePeerLine(const std::string& line, device::BluetoothPeer* peer);
// A storage size in bytes as a line holds it (decimal digits).
bool ParseStorageBytes(const std::string& text, uint64_t* bytes);

}  // namespace platform::bluetooth
