// This process's end of the device's window channel: a listener on
// <run>/windows/<pid>.sock that answers other processes of the same device
// root and user (look-ups, sends, posts, foreground requests).

#include "gdi/ScreenSurface.h"
#include "ipc/RemoteWindows.h"
#include "ipc/SocketIo.h"
#include "ipc/WindowWire.h"
#include "user/Input.h"
#include "user/user_private.h"

#include <vocel/device.h>
#include <vocel/deviceprocess.h>
#include <vocel/input.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

// How long a reply may take to leave (the peer reads it at once).
constexpr DWORD kReplyWriteTimeoutMs = 5000;
constexpr int kBacklog = 16;

// The payload bytes that the requests being read have reserved, together.
std::atomic<size_t> s_reservedPayload{0};

// A payload this small (a window class to look up, a command line) is kept
// in the request itself: mapping and unmapping pages for it would cost more
// than the whole answer.
constexpr size_t kInlinePayloadBytes = 2048;

// One request's payload, in pages mapped for it alone when it is large: only
// the bytes that arrived take memory, the reservation bounds all payloads
// together, and everything goes back to the system when the request is done
// (heap memory freed after a burst would stay with the process).
class FramePayload {
 public:
  FramePayload() = default;
  ~FramePayload() {
    if (m_mapped)
      munmap(m_data, m_mapped);
    s_reservedPayload.fetch_sub(m_reserved);
  }
  FramePayload(const FramePayload&) = delete;
  FramePayload& operator=(const FramePayload&) = delete;

  // Room for bytes; false when all payloads together would pass their
  // bound or no pages can be mapped.
  bool Reserve(size_t bytes) {
    size_t reserved = s_reservedPayload.load();
    do {
      if (bytes > kMaxPendingPayloadBytes - std::min<size_t>(reserved, kMaxPendingPayloadBytes))
        return false;
    } while (!s_reservedPayload.compare_exchange_weak(reserved, reserved + bytes));
    m_reserved = bytes;
    if (bytes <= kInlinePayloadBytes) {
      m_data = m_inline;
      return true;
    }
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
      return false;
    // Small pages only: a huge page would take 2 MB at the first byte.
    madvise(pages, bytes, MADV_NOHUGEPAGE);
    m_data = static_cast<char*>(pages);
    m_mapped = bytes;
    return true;
  }

  char* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  void Arrived(size_t bytes) { m_size += bytes; }
  // Takes bytes that were read already (no more than reserved).
  void Fill(const char* bytes, size_t count) {
    memcpy(m_data + m_size, bytes, count);
    m_size += count;
  }
  size_t Room() const { return m_reserved - m_size; }

 private:
  char* m_data = nullptr;
  size_t m_mapped = 0;  // 0 for the inline room
  alignas(8) char m_inline[kInlinePayloadBytes];
  size_t m_reserved = 0;
  size_t m_size = 0;
};

// Connections being served, across device-root changes: their threads may
// outlive the listener that accepted them. Each finished connection writes a
// byte to freedPipe, which wakes a listener that waits for a free slot. Made
// once and never closed, for the same reason.
struct ConnectionSlots {
  std::atomic<int> inUse{0};
  int freedPipe[2] = {-1, -1};
};

// A connection for a thread: from its first request on, which must be whole
// by deadlineMs (the frame time from its accept), or only for the request
// that follows a look-up answered already.
struct Work {
  int socket = -1;
  bool followUpOnly = false;
  uint64_t deadlineMs = 0;
};

// A thread whose connection is done waits here for the next one, so that a
// connection needs no new thread. One thread waits at most; the others end.
class Standby {
 public:
  // Gives the connection to the waiting thread; false when none waits.
  bool Hand(const Work& work);
  // Waits for the next connection; false at once when another thread waits.
  bool Wait(Work* work);

 private:
  std::mutex m_mutex;
  std::condition_variable m_handed;
  bool m_waiting = false;
  bool m_given = false;
  Work m_work;
};

struct Endpoint {
  std::mutex mutex;
  std::string root;  // the device root served; empty when stopped
  std::string socketPath;
  int listenSocket = -1;
  int wakePipe[2] = {-1, -1};
  pthread_t thread = {};
  bool hooked = false;
  ConnectionSlots slots;
  Standby standby;
};

Endpoint& TheEndpoint() {
  static Endpoint* endpoint = new Endpoint;  // never destroyed: its thread may outlive static destructors
  return *endpoint;
}

bool MessageAllowed(UINT message, LPARAM lParam) {
  return message != WM_COPYDATA && !CarriesPointers(message, lParam);
}

WireReply Answer(DWORD error, int64_t result) {
  return WireReply{kWireMagic, error, result};
}

HWND LocalWindowOf(const WireRequest& request) {
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
  return user::IsLocalHandle(window) && user::Find(window) ? window : nullptr;
}

WireReply ServeFind(const WireRequest& request, const FramePayload& payload) {
  size_t classChars = request.classLength == kAnyText ? 0 : request.classLength;
  size_t titleChars = request.titleLength == kAnyText ? 0 : request.titleLength;
  if ((classChars + titleChars) * sizeof(char16_t) != payload.size())
    return Answer(ERROR_INVALID_DATA, 0);
  const char16_t* text = reinterpret_cast<const char16_t*>(payload.data());
  std::u16string className(text, classChars);
  std::u16string title(text + classChars, titleChars);
  HWND found = user::FindLocalWindow(request.classLength == kAnyText ? nullptr : &className,
                                     request.titleLength == kAnyText ? nullptr : &title);
  return Answer(0, static_cast<int64_t>(reinterpret_cast<uintptr_t>(found)));
}

void Reply(int socket, const WireReply& reply) {
  WriteAll(socket, &reply, sizeof(reply));
}

// The receiver sees a WM_COPYDATA in its own memory: a record over a copy of
// exactly the bytes that arrived. The wait has no time-out here: the data
// must stay valid until the window procedure is done with it; the sender's
// end has the time-out. The window's thread answers the sender itself as
// soon as the result is known, so the sender does not wait for this thread
// to wake as well; what it could not write at once (or all of it, when the
// window's thread ended first), this thread writes.
void ServeSend(int socket, const WireRequest& request, const FramePayload& payload) {
  HWND window = LocalWindowOf(request);
  if (!window) {
    Reply(socket, Answer(ERROR_INVALID_WINDOW_HANDLE, 0));
    return;
  }
  LPARAM lParam = static_cast<LPARAM>(request.lParam);
  COPYDATASTRUCT record{static_cast<ULONG_PTR>(request.lParam), static_cast<DWORD>(payload.size()),
                        payload.empty() ? nullptr : payload.data()};
  if (request.message == WM_COPYDATA) {
    lParam = reinterpret_cast<LPARAM>(&record);
  } else if (!MessageAllowed(request.message, lParam)) {
    Reply(socket, Answer(ERROR_MESSAGE_SYNC_ONLY, 0));
    return;
  }
  size_t answeredBytes = 0;
  auto answer = [socket, &answeredBytes](LRESULT result) {
    const WireReply reply = Answer(0, static_cast<int64_t>(result));
    const ssize_t written = send(socket, &reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL);
    answeredBytes = written > 0 ? static_cast<size_t>(written) : 0;
  };
  LRESULT result = 0;
  const bool sent = user::SendForAnotherProcess(window, request.message, static_cast<WPARAM>(request.wParam), lParam,
                                                answer, &result);
  const WireReply reply = sent ? Answer(0, static_cast<int64_t>(result)) : Answer(GetLastError(), 0);
  WriteAll(socket, reinterpret_cast<const char*>(&reply) + answeredBytes, sizeof reply - answeredBytes);
}

WireReply ServePost(const WireRequest& request) {
  HWND window = LocalWindowOf(request);
  if (!window)
    return Answer(ERROR_INVALID_WINDOW_HANDLE, 0);
  if (!MessageAllowed(request.message, static_cast<LPARAM>(request.lParam)))
    return Answer(ERROR_MESSAGE_SYNC_ONLY, 0);
  if (!PostMessageW(window, request.message, static_cast<WPARAM>(request.wParam), static_cast<LPARAM>(request.lParam)))
    return Answer(GetLastError(), 0);
  return Answer(0, 1);
}

void ServeBroadcast(const WireRequest& request) {
  if (!MessageAllowed(request.message, static_cast<LPARAM>(request.lParam)))
    return;
  std::vector<HWND> windows;
  {
    std::lock_guard<std::mutex> guard(user::State().lock);
    windows = user::State().topLevel;
  }
  for (HWND window : windows)
    PostMessageW(window, request.message, static_cast<WPARAM>(request.wParam), static_cast<LPARAM>(request.lParam));
}

// Reads the payload as it arrives, straight into its pages. A sender that
// announced more than it sent and ended its stream gets what it sent; one
// that does not finish before the deadline gets nothing.
bool ReadPayload(int socket, uint64_t deadlineMs, FramePayload* payload) {
  size_t got = 0;
  ReadEnd end = ReadBefore(socket, payload->data(), payload->Room(), deadlineMs, &got);
  payload->Arrived(got);
  return end != ReadEnd::Failed;
}

enum class Frame { Whole, Dropped, Refused };

// The header, then (once its size is known to fit) the payload, all before
// the deadline. A refused frame is answered with *refusal at once.
Frame ReadRequest(int socket, uint64_t deadlineMs, WireRequest* request, FramePayload* payload, DWORD* refusal) {
  size_t got = 0;
  if (ReadBefore(socket, request, sizeof *request, deadlineMs, &got) != ReadEnd::Complete ||
      request->magic != kWireMagic)
    return Frame::Dropped;
  if (request->payloadBytes > kMaxPayloadBytes) {
    *refusal = ERROR_INVALID_DATA;
    return Frame::Refused;
  }
  if (!payload->Reserve(request->payloadBytes)) {
    *refusal = ERROR_NOT_ENOUGH_MEMORY;
    return Frame::Refused;
  }
  return ReadPayload(socket, deadlineMs, payload) ? Frame::Whole : Frame::Dropped;
}

// A process with a visible window ranks by its last activation, above
// those whose windows are all hidden (0); -1 without any window.
WireReply ServeScreenInfo() {
  if (device::RunsWithoutScreen())
    return Answer(0, -1);
  std::lock_guard<std::mutex> guard(user::State().lock);
  int64_t rank = -1;
  for (HWND each : user::State().topLevel) {
    const user::Window* window = user::FindLocked(each);
    if (window && (window->style & WS_VISIBLE))
      return Answer(0, static_cast<int64_t>(user::State().lastActivationMs) + 1);
    if (window)
      rank = 0;
  }
  return Answer(0, rank);
}

bool Tap(int x, int y, DWORD holdMs) {
  if (!device::InjectStylus(device::Stylus::Down, x, y))
    return false;
  if (holdMs)
    Sleep(holdMs < kMaxHoldMs ? holdMs : kMaxHoldMs);
  return device::InjectStylus(device::Stylus::Up, x, y);
}

bool PressKey(UINT key) { return device::InjectKey(key, true) && device::InjectKey(key, false); }

bool InjectFromWire(WireInput action, int64_t first, int64_t second, DWORD holdMs, const FramePayload& payload) {
  const int x = static_cast<int>(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
  const int y = static_cast<int>(std::clamp<int64_t>(second, INT32_MIN, INT32_MAX));
  const UINT key = first >= 1 && first <= 254 ? static_cast<UINT>(first) : 0;
  switch (action) {
    case WireInput::StylusDown: return device::InjectStylus(device::Stylus::Down, x, y);
    case WireInput::StylusMove: return device::InjectStylus(device::Stylus::Move, x, y);
    case WireInput::StylusUp: return device::InjectStylus(device::Stylus::Up, x, y);
    case WireInput::Tap: return Tap(x, y, 0);
    case WireInput::Hold: return Tap(x, y, holdMs);
    case WireInput::KeyDown: return key && device::InjectKey(key, true);
    case WireInput::KeyUp: return key && device::InjectKey(key, false);
    case WireInput::KeyPress: return key && PressKey(key);
    case WireInput::Text:
      return payload.size() % sizeof(char16_t) == 0 &&
             device::InjectText(std::u16string(reinterpret_cast<const char16_t*>(payload.data()),
                                               payload.size() / sizeof(char16_t)));
  }
  return false;
}

WireReply ServeInput(const WireRequest& request, const FramePayload& payload) {
  SetLastError(ERROR_INVALID_PARAMETER);  // the answer for anything refused without a reason of its own
  if (!InjectFromWire(static_cast<WireInput>(request.message), static_cast<int64_t>(request.wParam), request.lParam,
                      request.timeoutMs, payload))
    return Answer(GetLastError() ? GetLastError() : ERROR_INVALID_PARAMETER, 0);
  return Answer(0, 1);
}

void ServeScreenshot(int socket) {
  std::vector<uint16_t> pixels;
  int width = 0;
  int height = 0;
  if (!gdi::CopyScreen(&pixels, &width, &height)) {
    Reply(socket, Answer(ERROR_NOT_ENOUGH_MEMORY, 0));
    return;
  }
  Reply(socket, Answer(0, static_cast<int64_t>(width) << 32 | height));
  WriteAll(socket, pixels.data(), pixels.size() * sizeof(uint16_t));
}

// One request read (whole by deadlineMs) and answered; true when it was a
// look-up that found a window and asked for the connection to be kept for
// one more request.
bool ServeRequest(int socket, uint64_t deadlineMs) {
  WireRequest request;
  FramePayload payload;
  DWORD refusal = ERROR_SUCCESS;
  const Frame frame = ReadRequest(socket, deadlineMs, &request, &payload, &refusal);
  if (frame != Frame::Whole) {
    if (frame == Frame::Refused)
      Reply(socket, Answer(refusal, 0));
    return false;
  }
  switch (static_cast<WireKind>(request.kind)) {
    case WireKind::Find: {
      const WireReply reply = ServeFind(request, payload);
      Reply(socket, reply);
      return (request.flags & kWireKeepsConnection) && reply.error == 0 && reply.result != 0;
    }
    case WireKind::Send:
      ServeSend(socket, request, payload);
      break;
    case WireKind::Post:
      Reply(socket, ServePost(request));
      break;
    case WireKind::Broadcast:
      // Posted before the answer: once a broadcast returns, every window of
      // the device has it in its queue, as with a post within one process.
      ServeBroadcast(request);
      Reply(socket, Answer(0, 1));
      break;
    case WireKind::Foreground: {
      // Answered at once, then done: the window's thread may be busy.
      HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window & ~uint64_t{1}));
      bool known = user::IsLocalHandle(window) && user::Find(window);
      Reply(socket, known ? Answer(0, 1) : Answer(ERROR_INVALID_WINDOW_HANDLE, 0));
      if (known)
        SetForegroundWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window)));
      break;
    }
    case WireKind::IsWindow:
      Reply(socket, Answer(0, LocalWindowOf(request) ? 1 : 0));
      break;
    case WireKind::ScreenInfo:
      Reply(socket, ServeScreenInfo());
      break;
    case WireKind::Input:
      Reply(socket, ServeInput(request, payload));
      break;
    case WireKind::Screenshot:
      ServeScreenshot(socket);
      break;
    case WireKind::HotKeyOwner: {
      user::HotKeyMatch match;
      const bool owns =
          user::FindHotKey(static_cast<UINT>(request.wParam), static_cast<UINT>(request.lParam), false, &match) &&
          user::Find(match.window);
      Reply(socket, Answer(0, owns ? 1 : 0));
      break;
    }
    default:
      Reply(socket, Answer(ERROR_INVALID_FUNCTION, 0));
      break;
  }
  return false;
}

// A kept connection serves the one request that follows, when it comes
// within kFollowUpMs; a request that arrives later finds the connection
// closed unread, and its sender asks anew.
void ServeFollowUp(int socket) {
  pollfd watched{socket, POLLIN, 0};
  int ready;
  while ((ready = poll(&watched, 1, static_cast<int>(kFollowUpMs))) < 0 && errno == EINTR) {
  }
  if (ready > 0)
    ServeRequest(socket, MonotonicMs() + kMaxFrameMs);
}

void ReleaseSlot(ConnectionSlots& slots) {
  slots.inUse.fetch_sub(1);
  char freed = 1;
  // A full pipe already holds a wake-up.
  (void)!write(slots.freedPipe[1], &freed, 1);
}

bool Standby::Hand(const Work& work) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_waiting || m_given)
    return false;
  m_work = work;
  m_given = true;
  m_handed.notify_one();
  return true;
}

bool Standby::Wait(Work* work) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_waiting)
    return false;
  m_waiting = true;
  m_handed.wait(lock, [this] { return m_given; });
  *work = m_work;
  m_given = false;
  m_waiting = false;
  return true;
}

void Serve(const Work& work) {
  SetTimeouts(work.socket, kReplyWriteTimeoutMs);
  if (work.followUpOnly || ServeRequest(work.socket, work.deadlineMs))
    ServeFollowUp(work.socket);
  close(work.socket);
  ReleaseSlot(TheEndpoint().slots);
}

void* WorkerThread(void* argument) {
  Work work = *static_cast<Work*>(argument);
  delete static_cast<Work*>(argument);
  do {
    Serve(work);
  } while (TheEndpoint().standby.Wait(&work));
  return nullptr;
}

// Each connection gets a thread of its own: a send waits for a window
// procedure, and must not hold up look-ups meanwhile. The thread that waits
// in standby takes it when there is one, else a new thread starts. The
// caller has taken a slot for it.
void StartConnection(const Work& work, ConnectionSlots& slots) {
  if (TheEndpoint().standby.Hand(work))
    return;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  Work* given = new (std::nothrow) Work(work);
  if (!given || pthread_create(&thread, &attributes, WorkerThread, given) != 0) {
    delete given;
    close(work.socket);
    ReleaseSlot(slots);
  }
  pthread_attr_destroy(&attributes);
}

enum class Head {
  LookUp,  // a whole look-up, taken from the connection
  Other,   // any other request, left unread
  NotYet,  // less than a whole look-up so far
  Gone,    // the peer ended, or the connection failed
};

// What the head of a connection holds: a look-up is peeked first, and taken
// only once all of it has arrived.
Head TakeArrivedLookUp(int socket, WireRequest* request, FramePayload* payload) {
  char frame[sizeof(WireRequest) + kInlinePayloadBytes];
  const ssize_t peeked = recv(socket, frame, sizeof frame, MSG_PEEK | MSG_DONTWAIT);
  if (peeked < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Head::NotYet : Head::Gone;
  if (peeked == 0)
    return Head::Gone;
  if (static_cast<size_t>(peeked) < sizeof *request)
    return Head::NotYet;
  memcpy(request, frame, sizeof *request);
  if (request->magic != kWireMagic || static_cast<WireKind>(request->kind) != WireKind::Find ||
      request->payloadBytes > kInlinePayloadBytes)
    return Head::Other;
  const size_t whole = sizeof *request + request->payloadBytes;
  if (static_cast<size_t>(peeked) < whole)
    return Head::NotYet;
  if (!payload->Reserve(request->payloadBytes))
    return Head::Other;  // its thread refuses it
  if (recv(socket, frame, whole, MSG_DONTWAIT) != static_cast<ssize_t>(whole))
    return Head::Gone;
  payload->Fill(frame + sizeof *request, request->payloadBytes);
  return Head::LookUp;
}

// A look-up is answered on the listener's thread: it waits for no window
// procedure, and its sender then waits for no thread to start. A sender
// that keeps the connection for a request about the window found gets a
// thread for it, while it reads the answer.
void AnswerLookUp(int socket, const WireRequest& request, const FramePayload& payload, ConnectionSlots& slots) {
  const WireReply reply = ServeFind(request, payload);
  // A connection that has sent one request has room for its answer; a peer
  // that is gone loses it.
  const bool answered = send(socket, &reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL) == sizeof reply;
  if (answered && (request.flags & kWireKeepsConnection) && reply.error == 0 && reply.result != 0) {
    StartConnection(Work{socket, true, 0}, slots);
    return;
  }
  close(socket);
  ReleaseSlot(slots);
}

// A connection whose first request is on its way, watched by the listener
// until the request's head shows what it is, or its frame time is up.
struct Arriving {
  int socket;
  uint64_t deadlineMs;
};

// False once the connection has left the listener (answered, given to a
// thread, or closed).
bool StillArriving(const Arriving& arriving, ConnectionSlots& slots) {
  const int socket = arriving.socket;
  WireRequest request;
  FramePayload payload;
  switch (TakeArrivedLookUp(socket, &request, &payload)) {
    case Head::NotYet:
      return true;
    case Head::LookUp:
      AnswerLookUp(socket, request, payload, slots);
      return false;
    case Head::Other:
      StartConnection(Work{socket, false, arriving.deadlineMs}, slots);
      return false;
    case Head::Gone:
      break;
  }
  close(socket);
  ReleaseSlot(slots);
  return false;
}

void DrainFreed(const ConnectionSlots& slots) {
  char bytes[64];
  while (read(slots.freedPipe[0], bytes, sizeof bytes) > 0) {
  }
}

struct AcceptArguments {
  int listenSocket;
  int wakeSocket;
};

// The listener's own watches: the listening socket (or, while every slot
// is taken, the pipe that tells of a freed one), the wake-up, then the
// connections arriving.
std::vector<pollfd> Watches(int listenOrFreed, int wakeSocket, const std::vector<Arriving>& arriving) {
  std::vector<pollfd> watched = {{listenOrFreed, POLLIN, 0}, {wakeSocket, POLLIN, 0}};
  for (const Arriving& each : arriving)
    watched.push_back({each.socket, POLLIN, 0});
  return watched;
}

int MsUntilFirstDeadline(const std::vector<Arriving>& arriving) {
  if (arriving.empty())
    return -1;
  const uint64_t now = MonotonicMs();
  const uint64_t first = arriving.front().deadlineMs;  // all have the same frame time: the oldest ends first
  return first <= now ? 0 : static_cast<int>(first - now);
}

// Serves the connections whose bytes came (and the one just accepted) and
// drops those whose frame time is up.
void CollectArriving(const std::vector<pollfd>& watched, std::vector<Arriving>* arriving, ConnectionSlots& slots) {
  const uint64_t now = MonotonicMs();
  std::vector<Arriving> still;
  for (size_t i = 0; i < arriving->size(); ++i) {
    const Arriving& each = (*arriving)[i];
    const bool seen = i + 2 >= watched.size() || watched[i + 2].revents != 0;
    if (seen && !StillArriving(each, slots))
      continue;
    if (each.deadlineMs > now) {
      still.push_back(each);
      continue;
    }
    close(each.socket);
    ReleaseSlot(slots);
  }
  arriving->swap(still);
}

void DropArriving(const std::vector<Arriving>& arriving, ConnectionSlots& slots) {
  for (const Arriving& each : arriving) {
    close(each.socket);
    ReleaseSlot(slots);
  }
}

// While every slot is taken, the listener waits for one to free instead of
// accepting: further peers wait in the listen queue. A connection takes its
// slot from its accept; the listener reads no more than the head of its
// first request.
void* AcceptThread(void* argument) {
  AcceptArguments arguments = *static_cast<AcceptArguments*>(argument);
  delete static_cast<AcceptArguments*>(argument);
  ConnectionSlots& slots = TheEndpoint().slots;
  std::vector<Arriving> arriving;
  for (;;) {
    const bool full = slots.inUse.load() >= kMaxServedConnections;
    std::vector<pollfd> watched =
        Watches(full ? slots.freedPipe[0] : arguments.listenSocket, arguments.wakeSocket, arriving);
    if (poll(watched.data(), watched.size(), MsUntilFirstDeadline(arriving)) < 0) {
      if (errno == EINTR)
        continue;
      DropArriving(arriving, slots);
      return nullptr;
    }
    if (watched[1].revents) {
      DropArriving(arriving, slots);
      return nullptr;
    }
    if (full && watched[0].revents)
      DrainFreed(slots);
    int connection = !full && watched[0].revents ? accept4(arguments.listenSocket, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    if (connection >= 0 && !PeerIsSameUser(connection)) {
      close(connection);
      connection = -1;
    }
    if (connection >= 0) {
      slots.inUse.fetch_add(1);
      arriving.push_back(Arriving{connection, MonotonicMs() + kMaxFrameMs});
    }
    CollectArriving(watched, &arriving, slots);
  }
}

void CloseIfOpen(int* descriptor) {
  if (*descriptor >= 0)
    close(*descriptor);
  *descriptor = -1;
}

void StopLocked(Endpoint& endpoint) {
  if (endpoint.root.empty())
    return;
  char wake = 1;
  if (write(endpoint.wakePipe[1], &wake, 1) == 1)
    pthread_join(endpoint.thread, nullptr);
  CloseIfOpen(&endpoint.listenSocket);
  CloseIfOpen(&endpoint.wakePipe[0]);
  CloseIfOpen(&endpoint.wakePipe[1]);
  unlink(endpoint.socketPath.c_str());
  endpoint.root.clear();
  endpoint.socketPath.clear();
}

void StopOnRootChange() {
  Endpoint& endpoint = TheEndpoint();
  std::lock_guard<std::mutex> guard(endpoint.mutex);
  StopLocked(endpoint);
}

void UnlinkAtExit() {
  Endpoint& endpoint = TheEndpoint();
  if (!endpoint.socketPath.empty())
    unlink(endpoint.socketPath.c_str());
}

bool StartLocked(Endpoint& endpoint, const std::string& root) {
  if (endpoint.slots.freedPipe[0] < 0 && pipe2(endpoint.slots.freedPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return false;
  std::string folder;
  if (!EnsurePrivateFolder(&folder))
    return false;
  std::string path = SocketPathOf(folder, static_cast<DWORD>(getpid()));
  int listening = BindListening(folder, path, kBacklog);
  if (listening < 0)
    return false;
  if (pipe2(endpoint.wakePipe, O_CLOEXEC) != 0) {
    close(listening);
    unlink(path.c_str());
    return false;
  }
  auto* arguments = new (std::nothrow) AcceptArguments{listening, endpoint.wakePipe[0]};
  if (!arguments || pthread_create(&endpoint.thread, nullptr, AcceptThread, arguments) != 0) {
    delete arguments;
    close(listening);
    unlink(path.c_str());
    CloseIfOpen(&endpoint.wakePipe[0]);
    CloseIfOpen(&endpoint.wakePipe[1]);
    return false;
  }
  endpoint.listenSocket = listening;
  endpoint.socketPath = path;
  endpoint.root = root;
  return true;
}

}  // namespace

bool EnsureEndpoint() {
  Endpoint& endpoint = TheEndpoint();
  std::string root = device::Root();
  std::lock_guard<std::mutex> guard(endpoint.mutex);
  if (!endpoint.hooked) {
    endpoint.hooked = true;
    device::AddRootChangeHook(StopOnRootChange);
    std::atexit(UnlinkAtExit);
  }
  if (endpoint.root == root)
    return true;
  StopLocked(endpoint);
  return StartLocked(endpoint, root);
}

}  // namespace platform::ipc
