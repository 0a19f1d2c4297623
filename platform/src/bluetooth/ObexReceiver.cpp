// The simulated peer's OBEX receiver. Packets: opcode, big-endian length
// (the whole packet), headers; a header's id tells its form by its top two
// bits (text and byte sequences carry a 16-bit length, the others 1 or 4
// bytes).

#include "bluetooth/ObexReceiver.h"

#include "device/RootFiles.h"
#include "file/PathMap.h"
#include "ipc/SocketIo.h"
#include "text/Utf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::bluetooth {

namespace {

using device::PeerBehaviour;

constexpr uint8_t kConnect = 0x80;
constexpr uint8_t kDisconnect = 0x81;
constexpr uint8_t kPut = 0x02;
constexpr uint8_t kPutFinal = 0x82;
constexpr uint8_t kContinue = 0x90;
constexpr uint8_t kSuccess = 0xA0;
constexpr uint8_t kBadRequest = 0xC0;
constexpr uint8_t kForbidden = 0xC3;
constexpr uint8_t kTooLarge = 0xCD;  // also: the object does not fit the peer's storage
constexpr uint8_t kNotImplemented = 0xD1;
constexpr uint8_t kNameHeader = 0x01;
constexpr uint8_t kBodyHeader = 0x48;
constexpr uint8_t kEndOfBodyHeader = 0x49;
constexpr uint8_t kWhoHeader = 0x4A;

constexpr uint16_t kLargestPacket = 0xFFFF;
constexpr uint16_t kSmallPacket = 255;
constexpr size_t kLongHeaderBytes = 300;
// A sender silent this long is gone.
constexpr uint64_t kSilenceMs = 30000;
constexpr int kSplitPauseMs = 5;
constexpr int kDripPauseMs = 100;
// A receiver's thread needs little: its packets live on the heap.
constexpr size_t kReceiverStackBytes = 256 * 1024;

std::atomic<unsigned> s_running{0};

struct ReceiverStart {
  int connection;
  ReceiverSetup setup;
};

void* ReceiverThread(void* argument) {
  ReceiverStart* start = static_cast<ReceiverStart*>(argument);
  ObexReceiver(start->connection, start->setup).Run();
  delete start;
  s_running.fetch_sub(1);
  return nullptr;
}

uint16_t BigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void PutBigEndian16(std::vector<uint8_t>* bytes, size_t at, size_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value >> 8);
  (*bytes)[at + 1] = static_cast<uint8_t>(value);
}

// The object's name as a file name of the folder: its last part, printable,
// not "." or ".."; empty when there is no such name.
std::string FileNameOf(const std::u16string& name) {
  std::string text = platform::ToUtf8(name);
  size_t slash = text.find_last_of("/\\");
  if (slash != std::string::npos)
    text.erase(0, slash + 1);
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F)
      return std::string();
  }
  if (text.empty() || text == "." || text == ".." || text[0] == '.')
    return std::string();
  return text;
}

}  // namespace

bool StartReceiver(int connection, const ReceiverSetup& setup) {
  if (s_running.fetch_add(1) >= kMaxReceivers) {
    s_running.fetch_sub(1);
    close(connection);
    return false;
  }
  ReceiverStart* start = new (std::nothrow) ReceiverStart{connection, setup};
  pthread_attr_t attributes;
  bool started = false;
  if (start && pthread_attr_init(&attributes) == 0) {
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, kReceiverStackBytes);
    pthread_t thread;
    started = pthread_create(&thread, &attributes, ReceiverThread, start) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    delete start;
    close(connection);
    s_running.fetch_sub(1);
  }
  return started;
}

unsigned RunningReceivers() {
  return s_running.load();
}

ObexReceiver::~ObexReceiver() {
  DropObject();
  close(m_connection);
}

void ObexReceiver::Run() {
  m_folder.Reset(OpenRootFolder(m_setup.folder, true));
  if (!m_folder.IsOpen())
    return;
  std::vector<uint8_t> packet;
  while (ReadPacket(&packet)) {
    if (m_setup.behaviour == PeerBehaviour::Silent || (m_connected && m_setup.behaviour == PeerBehaviour::Stall))
      continue;
    const uint8_t opcode = packet[0];
    if (opcode == kConnect) {
      if (!OnConnect(packet))
        return;
    } else if (!m_connected || opcode == kDisconnect) {
      Answer(m_connected ? kSuccess : kBadRequest);
      return;
    } else if (opcode == kPut || opcode == kPutFinal) {
      if (!OnPut(packet))
        return;
    } else if (!Answer(kNotImplemented)) {
      return;
    }
  }
}

bool ObexReceiver::ReadPacket(std::vector<uint8_t>* packet) {
  const uint64_t deadline = ipc::MonotonicMs() + kSilenceMs;
  uint8_t header[3];
  size_t got = 0;
  if (ipc::ReadBefore(m_connection, header, sizeof header, deadline, &got) != ipc::ReadEnd::Complete)
    return false;
  const uint16_t length = BigEndian16(header + 1);
  if (length < sizeof header)
    return false;
  packet->assign(header, header + sizeof header);
  packet->resize(length);
  if (length > sizeof header &&
      ipc::ReadBefore(m_connection, packet->data() + sizeof header, length - sizeof header, deadline, &got) !=
          ipc::ReadEnd::Complete)
    return false;
  const uint16_t largest = m_setup.behaviour == PeerBehaviour::Small ? kSmallPacket : kLargestPacket;
  if (length > largest) {
    DropObject();
    Answer(kTooLarge);
    return false;
  }
  return true;
}

bool ObexReceiver::Answer(uint8_t code, const std::vector<uint8_t>& headers) {
  std::vector<uint8_t> reply(3 + headers.size());
  reply[0] = code;
  std::copy(headers.begin(), headers.end(), reply.begin() + 3);
  PutBigEndian16(&reply, 1, reply.size());
  if (m_setup.behaviour == PeerBehaviour::Drip)
    return Drip(reply);
  if (m_setup.behaviour != PeerBehaviour::Split)
    return ipc::WriteAll(m_connection, reply.data(), reply.size());
  for (uint8_t byte : reply) {
    if (!ipc::WriteAll(m_connection, &byte, 1))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
  }
  return true;
}

// Announces the longest reply, then lets it trickle in, a byte at a time,
// for as long as the sender keeps the connection.
bool ObexReceiver::Drip(const std::vector<uint8_t>& reply) {
  std::vector<uint8_t> announced = reply;
  announced.resize(kLargestPacket, 0);
  PutBigEndian16(&announced, 1, kLargestPacket);
  for (uint8_t byte : announced) {
    if (!ipc::WriteAll(m_connection, &byte, 1))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kDripPauseMs));
  }
  return true;
}

// False when the session ends here.
bool ObexReceiver::OnConnect(const std::vector<uint8_t>& packet) {
  if (packet.size() < 7 || m_setup.behaviour == PeerBehaviour::Refuse) {
    Answer(packet.size() < 7 ? kBadRequest : kForbidden);
    return false;
  }
  if (m_setup.behaviour == PeerBehaviour::Garbage) {
    const uint8_t garbage[] = {kSuccess, 0x00, 0x01, 0xFF};
    return ipc::WriteAll(m_connection, garbage, sizeof garbage);
  }
  m_connected = true;
  const uint16_t largest = m_setup.behaviour == PeerBehaviour::Small ? kSmallPacket : kLargestPacket;
  std::vector<uint8_t> fields = {0x10, 0x00, static_cast<uint8_t>(largest >> 8), static_cast<uint8_t>(largest)};
  if (m_setup.behaviour == PeerBehaviour::Long) {
    size_t at = fields.size();
    fields.resize(at + 3 + kLongHeaderBytes, 0x5A);
    fields[at] = kWhoHeader;
    PutBigEndian16(&fields, at + 1, 3 + kLongHeaderBytes);
  }
  return Answer(kSuccess, fields);
}

bool ObexReceiver::OnPut(const std::vector<uint8_t>& packet) {
  if (m_setup.behaviour == PeerBehaviour::RefusePut)
    return Answer(kForbidden);
  bool sawBody = false;
  const Take taken = TakeHeaders(packet, 3, &sawBody);
  if (taken != Take::Taken) {
    DropObject();
    m_name.clear();
    return Answer(taken == Take::Full ? kTooLarge : kBadRequest);
  }
  if (sawBody && m_setup.behaviour == PeerBehaviour::HangUp)
    return false;
  if (packet[0] != kPutFinal)
    return Answer(kContinue);
  bool stored = StoreObject();
  return Answer(stored ? kSuccess : kBadRequest);
}

// Takes the name and the body bytes of a put packet: Bad when a header does
// not fit the packet or the bytes cannot be kept, Full when they do not fit
// the peer's storage.
ObexReceiver::Take ObexReceiver::TakeHeaders(const std::vector<uint8_t>& packet, size_t start, bool* sawBody) {
  size_t at = start;
  while (at < packet.size()) {
    const uint8_t id = packet[at];
    size_t length;
    switch (id >> 6) {
      case 0:
      case 1:
        if (at + 3 > packet.size())
          return Take::Bad;
        length = BigEndian16(&packet[at + 1]);
        break;
      case 2:
        length = 2;
        break;
      default:
        length = 5;
        break;
    }
    if (length < 3 && id >> 6 < 2)
      return Take::Bad;
    if (at + length > packet.size())
      return Take::Bad;
    if (id == kNameHeader) {
      m_name.clear();
      for (size_t i = at + 3; i + 1 < at + length; i += 2) {
        char16_t unit = static_cast<char16_t>(packet[i] << 8 | packet[i + 1]);
        if (unit == 0)
          break;
        m_name.push_back(unit);
      }
    } else if (id == kBodyHeader || id == kEndOfBodyHeader) {
      *sawBody = true;
      const Take taken = TakeBody(&packet[at + 3], length - 3);
      if (taken != Take::Taken)
        return taken;
    }
    at += length;
  }
  return Take::Taken;
}

ObexReceiver::Take ObexReceiver::TakeBody(const uint8_t* data, size_t count) {
  if (!OpenIncoming())
    return Take::Bad;
  if (count > m_room - m_incomingBytes)
    return Take::Full;
  if (count && write(m_incoming, data, count) != static_cast<ssize_t>(count))
    return Take::Bad;
  m_incomingBytes += count;
  return Take::Taken;
}

// The object is complete: its bytes go under its name (an object without
// body is an empty file); one without a usable name is refused.
bool ObexReceiver::StoreObject() {
  const std::string name = FileNameOf(m_name);
  m_name.clear();
  if (name.empty()) {
    DropObject();
    return false;
  }
  if (!OpenIncoming())
    return false;
  bool stored = close(m_incoming) == 0 &&
                renameat(m_folder.Get(), m_incomingName.c_str(), m_folder.Get(), name.c_str()) == 0;
  m_incoming = -1;
  if (!stored)
    unlinkat(m_folder.Get(), m_incomingName.c_str(), 0);
  return stored;
}

// The object's bytes wait in a hidden file of the folder until it is
// complete; the storage left is measured when it starts.
bool ObexReceiver::OpenIncoming() {
  if (m_incoming >= 0)
    return true;
  const uint64_t stored = StoredBytes();
  m_room = stored < m_setup.storageBytes ? m_setup.storageBytes - stored : 0;
  m_incomingBytes = 0;
  m_incomingName = UniqueTemporaryName(".incoming");
  m_incoming = CreateFreshFile(m_folder.Get(), m_incomingName, 0644);
  return m_incoming >= 0;
}

void ObexReceiver::DropObject() {
  if (m_incoming >= 0) {
    close(m_incoming);
    unlinkat(m_folder.Get(), m_incomingName.c_str(), 0);
    m_incoming = -1;
  }
}

// What the peer holds now: its stored objects and the ones on their way.
uint64_t ObexReceiver::StoredBytes() const {
  uint64_t bytes = 0;
  DIR* folder = OpenListing(m_folder.Get());
  if (!folder)
    return m_setup.storageBytes;  // nothing can be known: nothing fits
  while (dirent* entry = readdir(folder)) {
    struct stat info;
    if (fstatat(m_folder.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      bytes += static_cast<uint64_t>(info.st_size);
  }
  closedir(folder);
  return bytes;
}

}  // namespace platform::bluetooth
