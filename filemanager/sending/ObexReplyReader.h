// Reads one OBEX reply packet from the bytes a peer sends, however they
// arrive: opcode-style response code, big-endian 16-bit length of the whole
// packet, then (connect replies) version, flags and the peer's maximum
// packet length, then headers, which are skipped.
//
// The caller asks Wanted() for how many bytes to read next and hands them to
// Take(): the reader never wants a byte past the packet's end, so a reply
// that arrives together with the next one leaves it unread.
#pragma once

#include <windows.h>

// The smallest maximum packet length OBEX allows; a peer announcing less
// is no OBEX peer and is refused.
constexpr WORD kObexSmallestPacket = 255;
// The response code of a successful request.
constexpr BYTE kObexSuccess = 0xA0;

class ObexReplyReader {
 public:
  // connectReply: the packet answers a connect and carries the connect fields.
  explicit ObexReplyReader(BOOL connectReply) : m_connectReply(connectReply) {}

  // Bytes to read next: at most what the packet still has; 0 once it is
  // complete or broken.
  DWORD Wanted() const;
  // Takes count bytes (no more than Wanted()); FALSE once the bytes are no
  // packet (a length below the fixed part, a connect reply without its
  // fields or with a maximum packet length below kObexSmallestPacket).
  BOOL Take(const BYTE* data, DWORD count);

  BOOL Complete() const { return !m_broken && m_received >= kHeaderBytes && m_received == m_length; }
  BOOL Broken() const { return m_broken; }
  BYTE Code() const { return m_fixed[0]; }
  WORD Length() const { return m_length; }
  // The peer's maximum packet length (connect replies), else 0.
  WORD PeerMaxPacket() const;

 private:
  static constexpr DWORD kHeaderBytes = 3;
  static constexpr DWORD kConnectBytes = 7;
  BOOL CheckFixedPart();

  BOOL m_connectReply;
  BOOL m_broken = FALSE;
  BYTE m_fixed[kConnectBytes] = {};
  DWORD m_received = 0;
  WORD m_length = 0;  // 0 until the header is in
};
