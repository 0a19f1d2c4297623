// OBEX object push over a connected stream socket.

#include "filemanager/sending/ObexConnection.h"

#include "filemanager/sending/ObexReplyReader.h"

#include <cstring>
#include <new>

namespace {

// ConnectAndGreet connects the subclass's socket and exchanges the OBEX connect, which sets
// m_packetLimit for all later packets. SendName and SendBody each build one packet on the stack
// and pass it to Exchange, which sends it and waits for the single reply before returning, so
// packets never overlap. For each file the name must go first, then the body packets, the last one
// marked as such.
constexpr BYTE kConnectOpcode = 0x80;
constexpr BYTE kPutOpcode = 0x02;
constexpr BYTE kPutFinalOpcode = 0x82;
constexpr BYTE kObexVersion = 0x10;
constexpr BYTE kNameHeader = 0x01;
constexpr BYTE kBodyHeader = 0x48;
constexpr BYTE kEndOfBodyHeader = 0x49;
constexpr BYTE kContinue = 0x90;
constexpr DWORD kReplyBlock = 256;
constexpr DWORD kNameHeaderBytes = 3;

// Shared by all connections; it bounds sends as well as the wait for a reply.
DWORD replyTimeoutMs = kObexReplyTimeoutMs;

// High byte first, as OBEX wants its lengths: 1024 becomes 04 00.
void PutWord(BYTE* at, DWORD value) {
  at[0] = static_cast<BYTE>(value >> 8);
  at[1] = static_cast<BYTE>(value);
}

// A put packet's fixed part: opcode, packet length, header id, header length.
void PutHeader(BYTE* packet, BYTE opcode, BYTE header, DWORD dataBytes) {
  packet[0] = opcode;
  // Both lengths count their own headers: with 10 data bytes the packet length is 16 and the
  // header length 13.
  PutWord(packet + 1, kObexPutOverhead + dataBytes);
  packet[3] = header;
  PutWord(packet + 4, kNameHeaderBytes + dataBytes);
}

}  // namespace

ObexConnection::ObexConnection(const WCHAR* name) : m_name(nullptr) {
  if (name && name[0]) {
    size_t length = wcslen(name);
    m_name = new (std::nothrow) WCHAR[length + 1];
    // Out of memory leaves the connection without a name instead of failing.
    if (m_name)
      wcscpy(m_name, name);
  }
}

ObexConnection::~ObexConnection() {
  CloseSocket();
  delete[] m_name;
}

void ObexConnection::SetReplyTimeout(DWORD milliseconds) {
  replyTimeoutMs = milliseconds;
}

void ObexConnection::CloseSocket() {
  if (m_socket != INVALID_SOCKET)
    closesocket(m_socket);
  m_socket = INVALID_SOCKET;
}

BOOL ObexConnection::ConnectAndGreet(SOCKET socket, const sockaddr* address, int length) {
  // Opening again drops an earlier connection first.
  CloseSocket();
  if (socket == INVALID_SOCKET)
    return FALSE;
  m_socket = socket;
  const DWORD timeout = replyTimeoutMs;
  if (connect(m_socket, address, length) != 0 ||
      setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) != 0 ||
      !Greet()) {
    CloseSocket();
    return FALSE;
  }
  return TRUE;
}

// The OBEX connect; the packets of the session are then limited to the
// smaller of both maximum packet lengths.
BOOL ObexConnection::Greet() {
  BYTE packet[7] = {kConnectOpcode, 0, 7, kObexVersion, 0, 0, 0};
  PutWord(packet + 5, kObexOurMaxPacket);
  BYTE code = 0;
  WORD peerMaxPacket = 0;
  if (!SendPacket(packet, sizeof packet) || !ReceiveReply(TRUE, &code, &peerMaxPacket) || code != kObexSuccess)
    return FALSE;
  // A peer that announces 512 gets packets of at most 512 bytes, so BodyLimit becomes 506.
  m_packetLimit = peerMaxPacket < kObexOurMaxPacket ? peerMaxPacket : kObexOurMaxPacket;
  return TRUE;
}

// A send that takes only part of the packet counts as failed.
BOOL ObexConnection::SendPacket(const BYTE* packet, DWORD length) {
  return m_socket != INVALID_SOCKET &&
         send(m_socket, reinterpret_cast<const char*>(packet), static_cast<int>(length), 0) ==
             static_cast<int>(length);
}

// Reads exactly one reply packet, in as many pieces as it comes, all of it
// within one reply time-out.
BOOL ObexConnection::ReceiveReply(BOOL connectReply, BYTE* code, WORD* peerMaxPacket) {
  ObexReplyReader reader(connectReply);
  BYTE block[kReplyBlock];
  // Fixed once before the loop, so a reply that trickles in does not extend its own time.
  const DWORD deadline = GetTickCount() + replyTimeoutMs;
  while (DWORD wanted = reader.Wanted()) {
    int received = ReceiveBefore(block, static_cast<int>(wanted < kReplyBlock ? wanted : kReplyBlock), deadline);
    // 0 means that the peer closed the connection in the middle of the reply.
    if (received <= 0 || !reader.Take(block, static_cast<DWORD>(received)))
      return FALSE;
  }
  if (!reader.Complete())
    return FALSE;
  *code = reader.Code();
  if (peerMaxPacket)
    *peerMaxPacket = reader.PeerMaxPacket();
  return TRUE;
}

// Each receive waits at most a slice, so that the waiter is asked in time.
int ObexConnection::ReceiveBefore(BYTE* data, int count, DWORD deadline) {
  for (;;) {
    // The signed difference stays right when GetTickCount wraps: deadline 0x10 at tick 0xFFFFFFF0
    // leaves 32 ms.
    const LONG left = static_cast<LONG>(deadline - GetTickCount());
    if (left <= 0)
      return -1;
    // With a waiter and 15000 ms left the slice is 100 ms; without one it is all the time left.
    const DWORD slice = m_keepWaiting && static_cast<DWORD>(left) > kObexWaitSliceMs ? kObexWaitSliceMs
                                                                                      : static_cast<DWORD>(left);
    if (setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&slice), sizeof slice) != 0)
      return -1;
    const int received = recv(m_socket, reinterpret_cast<char*>(data), count, 0);
    // Only a time-out goes round again; data, a closed connection and other errors go back to the
    // caller.
    if (received >= 0 || WSAGetLastError() != WSAETIMEDOUT)
      return received;
    if (m_keepWaiting && !m_keepWaiting(m_waiterContext))
      return -1;
  }
}

BOOL ObexConnection::Exchange(const BYTE* packet, DWORD length, BYTE expected) {
  BYTE code = 0;
  return SendPacket(packet, length) && ReceiveReply(FALSE, &code, nullptr) && code == expected;
}

BOOL ObexConnection::SendName(const WCHAR* path) {
  const WCHAR* name = wcsrchr(path, u'\\');
  name = name ? name + 1 : path;
  // The terminator is sent too: "a.txt" takes 12 bytes, in a packet of 18.
  const DWORD nameBytes = static_cast<DWORD>((wcslen(name) + 1) * sizeof(WCHAR));
  // A name is never split over packets, so one that is too long fails. The limit is at most
  // kObexOurMaxPacket, so the packet also fits its buffer.
  if (kObexPutOverhead + nameBytes > m_packetLimit)
    return FALSE;
  BYTE packet[kObexOurMaxPacket];
  PutHeader(packet, kPutOpcode, kNameHeader, nameBytes);
  BYTE* at = packet + kObexPutOverhead;
  for (const WCHAR* c = name;; ++c) {
    // Written before the test for the end, so that the terminator goes out as well.
    PutWord(at, *c);
    at += 2;
    if (!*c)
      break;
  }
  return Exchange(packet, kObexPutOverhead + nameBytes, kContinue);
}

BOOL ObexConnection::SendBody(const BYTE* data, DWORD count, BOOL last) {
  // Keeps the copy below within packet, too.
  if (count > BodyLimit())
    return FALSE;
  BYTE packet[kObexOurMaxPacket];
  PutHeader(packet, last ? kPutFinalOpcode : kPutOpcode, last ? kEndOfBodyHeader : kBodyHeader, count);
  // data may be null for an empty last packet.
  if (count)
    std::memcpy(packet + kObexPutOverhead, data, count);
  return Exchange(packet, kObexPutOverhead + count, last ? kObexSuccess : kContinue);
}
