// The byte layout of requests between processes of one device about their
// windows. One request per connection: a header, then payloadBytes bytes
// (UTF-16 names for a look-up, the data of a WM_COPYDATA); the answer is a
// WireReply. Both ends run the same build, so the layout is the host's, with
// fixed-size fields and no pointers.
#pragma once

#include <cstdint>

namespace platform::ipc {

constexpr uint32_t kWireMagic = 0x31574356;  // "VCW1"
// The largest payload of one request (a WM_COPYDATA, a text to type): a
// command line is a few hundred bytes. A larger one is refused by its
// header, before any of it is read.
constexpr uint32_t kMaxPayloadBytes = 1u << 20;
// What the payloads of all requests being read may hold together; a request
// whose payload would pass it is refused at once (ERROR_NOT_ENOUGH_MEMORY).
constexpr uint32_t kMaxPendingPayloadBytes = 4u << 20;
// What one listener serves at once. A request is a few hundred bytes that a
// local peer writes in microseconds: the whole frame (header and payload)
// must arrive within kMaxFrameMs, and beyond kMaxServedConnections further
// peers wait in the listen queue (their own time-out applies), so slow or
// stalled senders cost neither threads nor memory without bound.
constexpr int kMaxServedConnections = 16;
constexpr uint32_t kMaxFrameMs = 2000;
constexpr uint32_t kAnyText = 0xFFFFFFFFu;
// A look-up that asks the peer to keep the connection for one more request
// when it finds a window: the request about that window that a short-lived
// sender makes next (its command line, its foreground request) then needs
// no connection and no thread of its own. The peer waits for it at most
// kFollowUpMs, then lets the connection go.
constexpr uint32_t kWireKeepsConnection = 1;
constexpr uint32_t kFollowUpMs = 100;

enum class WireKind : uint32_t {
  Find = 1,
  Send = 2,
  Post = 3,
  Broadcast = 4,
  Foreground = 5,
  IsWindow = 6,
  // The device tool's requests about the process's screen.
  ScreenInfo = 7,  // result: 1 + when the screen was last used (ms), 0 when all windows are hidden, -1 without
  Input = 8,       // message: a WireInput; the answer comes once the input is queued
  Screenshot = 9,  // result: width << 32 | height, then width x height 5-6-5 pixels follow
  // Whether a window of the process holds the hot key wParam with the
  // modifiers lParam: result 1 or 0.
  HotKeyOwner = 10,
};

// Input requests: wParam is x or the key, lParam y, timeoutMs the length of
// a hold; Text carries its UTF-16 characters as the payload.
enum class WireInput : uint32_t {
  StylusDown = 1,
  StylusMove = 2,
  StylusUp = 3,
  Tap = 4,
  Hold = 5,
  KeyDown = 6,
  KeyUp = 7,
  KeyPress = 8,
  Text = 9,
};
// A hold longer than this is refused by the device tool and cut by the
// process: the connection keeps one of the served slots meanwhile.
constexpr uint32_t kMaxHoldMs = 10000;

struct WireRequest {
  uint32_t magic;
  uint32_t kind;
  uint64_t window;
  uint64_t wParam;
  int64_t lParam;  // WM_COPYDATA: the dwData of the record
  uint32_t message;
  uint32_t payloadBytes;
  uint32_t classLength;  // Find: characters of the class name, or kAnyText
  uint32_t titleLength;  // Find: characters of the title, or kAnyText
  uint32_t timeoutMs;
  uint32_t flags;  // kWireKeepsConnection, or 0
};
static_assert(sizeof(WireRequest) == 56, "request header layout");

struct WireReply {
  uint32_t magic;
  uint32_t error;  // 0, or the platform error code for the caller's GetLastError
  int64_t result;
};
static_assert(sizeof(WireReply) == 16, "reply layout");

}  // namespace platform::ipc
