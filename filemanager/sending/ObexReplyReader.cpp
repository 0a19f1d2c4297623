// The OBEX reply reader.

#include "filemanager/sending/ObexReplyReader.h"

DWORD ObexReplyReader::Wanted() const {
  if (m_broken)
    return 0;
  if (m_received < kHeaderBytes)
    return kHeaderBytes - m_received;
  return m_length - m_received;
}

BOOL ObexReplyReader::Take(const BYTE* data, DWORD count) {
  if (m_broken || count > Wanted()) {
    m_broken = TRUE;
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (m_received < kConnectBytes)
      m_fixed[m_received] = data[i];
    ++m_received;
    const BOOL fixedPartIn = m_received == kHeaderBytes || (m_connectReply && m_received == kConnectBytes);
    if (fixedPartIn && !CheckFixedPart())
      return FALSE;
  }
  return TRUE;
}

// Called once the header, and for a connect reply its fields, are in.
BOOL ObexReplyReader::CheckFixedPart() {
  if (m_received == kHeaderBytes) {
    m_length = static_cast<WORD>(m_fixed[1] << 8 | m_fixed[2]);
    // A successful connect reply must carry the connect fields; any other
    // reply is at least its header.
    const DWORD least = m_connectReply && m_fixed[0] == kObexSuccess ? kConnectBytes : kHeaderBytes;
    if (m_length < least)
      m_broken = TRUE;
  } else if (m_connectReply && m_fixed[0] == kObexSuccess && PeerMaxPacket() < kObexSmallestPacket) {
    m_broken = TRUE;
  }
  return !m_broken;
}

WORD ObexReplyReader::PeerMaxPacket() const {
  if (!m_connectReply || m_received < kConnectBytes)
    return 0;
  return static_cast<WORD>(m_fixed[5] << 8 | m_fixed[6]);
}
