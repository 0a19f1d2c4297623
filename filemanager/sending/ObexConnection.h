// A connection to a device that takes files by OBEX object push: one object
// per discovered device, owned by the Send dialog's list until chosen, then
// by the running command. Open connects the socket and the OBEX session;
// each file then goes as one put: a name packet and body packets.
//
// Replies are read whole by their length (ObexReplyReader); body packets
// never exceed the smaller of our maximum packet length and the peer's. A
// whole reply must arrive within the reply time-out, however its bytes
// trickle in, or the exchange fails. While a reply is awaited, the waiter
// (a send with a progress window) is asked every kObexWaitSliceMs whether
// to go on, so a Cancel ends a blocked exchange at once.
#pragma once

#include <windows.h>
#include <winsock.h>

// Our maximum packet length, announced in the connect packet.
constexpr WORD kObexOurMaxPacket = 1024;
// Bytes of a put packet before its data: opcode, length, header id, header length.
constexpr DWORD kObexPutOverhead = 6;
constexpr DWORD kObexReplyTimeoutMs = 15000;
// How often a waiting exchange asks its waiter whether to go on.
constexpr DWORD kObexWaitSliceMs = 100;

class ObexConnection {
 public:
  // name: copied; null or empty makes a connection without name.
  explicit ObexConnection(const WCHAR* name);
  virtual ~ObexConnection();
  ObexConnection(const ObexConnection&) = delete;
  ObexConnection& operator=(const ObexConnection&) = delete;

  // Connects the socket and the OBEX session; on failure the socket is closed.
  virtual BOOL Open() = 0;
  virtual ULONGLONG GetAddress() const = 0;

  const WCHAR* Name() const { return m_name; }
  BOOL IsOpen() const { return m_socket != INVALID_SOCKET; }
  void CloseSocket();

  // The name packet of a put (the part of path after its last '\').
  BOOL SendName(const WCHAR* path);
  // A body packet with count bytes, the end-of-body packet when last (also
  // with 0 bytes); the reply must be "continue", or "success" for the last.
  BOOL SendBody(const BYTE* data, DWORD count, BOOL last);
  // The most data bytes one body packet may carry on this connection.
  DWORD BodyLimit() const { return m_packetLimit - kObexPutOverhead; }

  // Asked while a reply is awaited: FALSE ends the wait (the exchange
  // fails). Null: the wait ends only with the reply or its time-out.
  typedef BOOL (*KeepWaiting)(void* context);
  void SetWaiter(KeepWaiting keepWaiting, void* context) {
    m_keepWaiting = keepWaiting;
    m_waiterContext = context;
  }

  // Tests shorten the wait for a reply.
  static void SetReplyTimeout(DWORD milliseconds);

 protected:
  // Connects the socket made by the subclass to address; then the OBEX
  // connect. Closes the socket on failure.
  BOOL ConnectAndGreet(SOCKET socket, const sockaddr* address, int length);

 private:
  BOOL Greet();
  BOOL SendPacket(const BYTE* packet, DWORD length);
  BOOL Exchange(const BYTE* packet, DWORD length, BYTE expected);
  BOOL ReceiveReply(BOOL connectReply, BYTE* code, WORD* peerMaxPacket);
  // Receives up to count bytes before the deadline (a GetTickCount value);
  // the bytes received, or -1 on failure, time-out or the waiter's stop.
  int ReceiveBefore(BYTE* data, int count, DWORD deadline);

  WCHAR* m_name;
  KeepWaiting m_keepWaiting = nullptr;
  void* m_waiterContext = nullptr;
  SOCKET m_socket = INVALID_SOCKET;
  WORD m_packetLimit = kObexOurMaxPacket;
};
