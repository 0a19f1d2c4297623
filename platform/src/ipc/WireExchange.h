// One request of the device's window channel and its answer, from the
// asking end. Needs no more of the layer than its sockets, so that a small
// program that only hands its command line over can ask too.
#pragma once

#include <windows.h>

#include "ipc/WindowWire.h"

#include <string>
#include <vector>

namespace platform::ipc {

// Look-ups and posts are answered at once by a live peer; this only bounds
// the wait for one that is stuck.
constexpr DWORD kQuickTimeoutMs = 3000;

// One request and its answer, on the connection this thread's last look-up
// kept for the peer at path, else on a new one. keepIfFound: a look-up asks
// the peer to keep the connection when it finds a window, and keeps it
// here for the request about that window that follows. A kept connection
// that the peer let go unread is asked anew, so a request runs once.
bool Exchange(const std::string& path, const WireRequest& request, const std::vector<char>& payload, WireReply* reply,
              DWORD timeoutMs, bool keepIfFound = false);

// Whether this thread keeps a connection to the peer at path.
bool KeepsConnectionTo(const std::string& path);

// A request of kind about window, matching any class and title.
WireRequest NewWireRequest(WireKind kind, uint64_t window);

// The window a Find request finds in another process of the device: each
// peer is asked in turn, and the first answer whose handle carries that
// peer's process in its high half is taken, with the peer's socket path.
// 0 when none.
uint64_t FindPeerWindow(const WireRequest& request, const std::vector<char>& payload, bool keepIfFound,
                        std::string* peer);

}  // namespace platform::ipc
