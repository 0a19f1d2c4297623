// Screen requests to another process of the device.

#include "ipc/RemoteScreen.h"

#include "ipc/SocketIo.h"
#include "ipc/WireExchange.h"

#include <unistd.h>

namespace platform::ipc {

namespace {

// A live process answers at once; input waits only for its queueing (and
// a hold for its length).
constexpr DWORD kAnswerTimeoutMs = 5000;
// Largest screen a peer may report: the biggest VOCEL_SCREEN allows.
constexpr int64_t kMaxSide = 8192;

WireRequest MakeRequest(WireKind kind) {
  return NewWireRequest(kind, 0);
}

// One request and its reply header; the connection stays open for what
// follows the reply (-1 when anything failed).
int Ask(const std::string& path, const WireRequest& request, const std::vector<char>& payload, DWORD timeoutMs,
        WireReply* reply) {
  int connection = ConnectToPeer(path, timeoutMs);
  if (connection < 0)
    return -1;
  // Order is the protocol here: fixed-size header, then the payload if there is one, then the
  // reply header. A reply without the expected magic counts as a failure, so callers never
  // interpret its fields.
  if (WriteAll(connection, &request, sizeof(request)) &&
      (payload.empty() || WriteAll(connection, payload.data(), payload.size())) &&
      ReadAll(connection, reply, sizeof(*reply)) && reply->magic == kWireMagic)
    return connection;
  // Failure closes the connection here; a caller owns, and must close, only a descriptor that is
  // not negative.
  close(connection);
  return -1;
}

}  // namespace

bool FindScreenPeer(DWORD wantedProcess, ScreenPeer* peer) {
  // Starting below zero lets a peer that answers 0 still be chosen.
  int64_t newest = -1;
  for (const auto& [process, path] : PeerSockets()) {
    if (wantedProcess && process != wantedProcess)
      continue;
    WireReply reply;
    int connection = Ask(path, MakeRequest(WireKind::ScreenInfo), {}, kAnswerTimeoutMs, &reply);
    if (connection < 0)
      continue;
    // The header is the whole answer, so closing before judging it leaves nothing open on the
    // paths below.
    close(connection);
    // Strictly greater wins: for answers 0, 7 and 7 the second peer is kept, and the third does
    // not replace it.
    if (reply.error || reply.result < 0 || reply.result <= newest)
      continue;
    newest = reply.result;
    *peer = ScreenPeer{process, path};
  }
  return newest >= 0;
}

bool FindHotKeyOwner(UINT key, UINT modifiers, ScreenPeer* peer) {
  WireRequest request = MakeRequest(WireKind::HotKeyOwner);
  request.wParam = key;
  request.lParam = modifiers;
  for (const auto& [process, path] : PeerSockets()) {
    WireReply reply;
    int connection = Ask(path, request, {}, kAnswerTimeoutMs, &reply);
    if (connection < 0)
      continue;
    close(connection);
    // Any answer other than exactly 1 moves on to the next peer, and the first owner found ends
    // the search.
    if (reply.error == 0 && reply.result == 1) {
      *peer = ScreenPeer{process, path};
      return true;
    }
  }
  return false;
}

WireRequest MakeInputRequest(WireInput action, int64_t first, int64_t second, uint32_t holdMs) {
  WireRequest request = MakeRequest(WireKind::Input);
  request.message = static_cast<uint32_t>(action);
  request.wParam = static_cast<uint64_t>(first);
  request.lParam = second;
  // The hold time travels in the time-out field, where SendInput reads it again to lengthen its
  // own wait.
  request.timeoutMs = holdMs;
  return request;
}

bool SendInput(const ScreenPeer& peer, const WireRequest& request, const std::vector<char>& payload, DWORD* error) {
  WireRequest sent = request;
  // The length is set on a copy, so it matches the bytes Ask writes and the caller's request stays
  // unchanged.
  sent.payloadBytes = static_cast<uint32_t>(payload.size());
  WireReply reply;
  // A hold of 2000 ms gives the peer 7000 ms to answer.
  int connection = Ask(peer.socketPath, sent, payload, kAnswerTimeoutMs + sent.timeoutMs, &reply);
  if (connection < 0)
    return false;
  close(connection);
  *error = reply.error;
  return true;
}

bool FetchScreen(const ScreenPeer& peer, std::vector<uint16_t>* pixels, int* width, int* height) {
  WireReply reply;
  int connection = Ask(peer.socketPath, MakeRequest(WireKind::Screenshot), {}, kAnswerTimeoutMs, &reply);
  if (connection < 0)
    return false;
  // Width sits in the upper 32 bits and height in the lower: (240 << 32) | 320 unpacks to 240 by
  // 320.
  const int64_t w = reply.result >> 32;
  const int64_t h = reply.result & 0xFFFFFFFF;
  // Both sides are bounded before they are multiplied, so a peer's numbers can ask for at most
  // 8192 * 8192 pixels, 128 MiB.
  bool ok = !reply.error && w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
  if (ok) {
    pixels->resize(static_cast<size_t>(w * h));
    // The pixels follow the header on the same connection. If they end early the result is false,
    // though the vector and both sizes have already been changed.
    ok = ReadAll(connection, pixels->data(), pixels->size() * sizeof(uint16_t));
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
  }
  close(connection);
  return ok;
}

}  // namespace platform::ipc
