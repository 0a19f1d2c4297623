// The simulated peer's OBEX receiver. Packets: opcode, big-endian length
// (the whole packet), headers; a header's id tells its form by its top two
// bits (text and byte sequences carry a 16-bit length, the others 1 or 4
// bytes).

#include "bluetooth/ObexReceiver.h"

#include "ipc/SocketIo.h"
#include "text/Utf.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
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
constexpr uint8_t kTooLarge = 0xCD;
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

std::atomic<unsigned> incomingNumber{0};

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

ObexReceiver::~ObexReceiver() {
  DropObject();
  close(m_connection);
}

void ObexReceiver::Run() {
  std::vector<uint8_t> packet;
  while (ReadPacket(&packet)) {
    if (m_behaviour == PeerBehaviour::Silent)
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
  const uint16_t largest = m_behaviour == PeerBehaviour::Small ? kSmallPacket : kLargestPacket;
  if (length > largest) {
    DropObject();
    Answer(kTooLarge);
    return false;
  }
  return true;
}

bool ObexReceiver::Answer(uint8_t code, const std::vector<uint8_t>& headers) {
  std::vector<uint8_t> reply = {code, 0, 0};
  reply.insert(reply.end(), headers.begin(), headers.end());
  PutBigEndian16(&reply, 1, reply.size());
  if (m_behaviour != PeerBehaviour::Split)
    return ipc::WriteAll(m_connection, reply.data(), reply.size());
  for (uint8_t byte : reply) {
    if (!ipc::WriteAll(m_connection, &byte, 1))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSplitPauseMs));
  }
  return true;
}

// False when the session ends here.
bool ObexReceiver::OnConnect(const std::vector<uint8_t>& packet) {
  if (packet.size() < 7 || m_behaviour == PeerBehaviour::Refuse) {
    Answer(packet.size() < 7 ? kBadRequest : kForbidden);
    return false;
  }
  if (m_behaviour == PeerBehaviour::Garbage) {
    const uint8_t garbage[] = {kSuccess, 0x00, 0x01, 0xFF};
    return ipc::WriteAll(m_connection, garbage, sizeof garbage);
  }
  m_connected = true;
  const uint16_t largest = m_behaviour == PeerBehaviour::Small ? kSmallPacket : kLargestPacket;
  std::vector<uint8_t> fields = {0x10, 0x00, static_cast<uint8_t>(largest >> 8), static_cast<uint8_t>(largest)};
  if (m_behaviour == PeerBehaviour::Long) {
    size_t at = fields.size();
    fields.resize(at + 3 + kLongHeaderBytes, 0x5A);
    fields[at] = kWhoHeader;
    PutBigEndian16(&fields, at + 1, 3 + kLongHeaderBytes);
  }
  return Answer(kSuccess, fields);
}

bool ObexReceiver::OnPut(const std::vector<uint8_t>& packet) {
  if (m_behaviour == PeerBehaviour::RefusePut)
    return Answer(kForbidden);
  bool sawBody = false;
  if (!TakeHeaders(packet, 3, &sawBody)) {
    DropObject();
    return Answer(kBadRequest);
  }
  if (sawBody && m_behaviour == PeerBehaviour::HangUp)
    return false;
  if (packet[0] != kPutFinal)
    return Answer(kContinue);
  bool stored = StoreObject();
  return Answer(stored ? kSuccess : kBadRequest);
}

// Takes the name and the body bytes of a put packet; false when a header
// does not fit the packet or the bytes cannot be kept.
bool ObexReceiver::TakeHeaders(const std::vector<uint8_t>& packet, size_t start, bool* sawBody) {
  size_t at = start;
  while (at < packet.size()) {
    const uint8_t id = packet[at];
    size_t length;
    switch (id >> 6) {
      case 0:
      case 1:
        if (at + 3 > packet.size())
          return false;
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
      return false;
    if (at + length > packet.size())
      return false;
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
      if (!OpenIncoming())
        return false;
      const size_t count = length - 3;
      if (count && write(m_incoming, &packet[at + 3], count) != static_cast<ssize_t>(count))
        return false;
    }
    at += length;
  }
  return true;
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
  bool stored = close(m_incoming) == 0 && rename(m_incomingPath.c_str(), (m_folder + "/" + name).c_str()) == 0;
  m_incoming = -1;
  if (!stored)
    unlink(m_incomingPath.c_str());
  return stored;
}

// The object's bytes wait in a hidden file of the folder until it is complete.
bool ObexReceiver::OpenIncoming() {
  if (m_incoming >= 0)
    return true;
  m_incomingPath = m_folder + "/.incoming-" + std::to_string(getpid()) + "-" + std::to_string(++incomingNumber);
  m_incoming = open(m_incomingPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  return m_incoming >= 0;
}

void ObexReceiver::DropObject() {
  if (m_incoming >= 0) {
    close(m_incoming);
    unlink(m_incomingPath.c_str());
    m_incoming = -1;
  }
}

}  // namespace platform::bluetooth
