// The asking end of the device's window channel: windows of other processes
// of the same device root.

#include "ipc/RemoteWindows.h"

#include "ipc/SocketIo.h"
#include "ipc/WireExchange.h"
#include "user/MessageQueue.h"
#include "user/user_private.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::ipc {

namespace {

constexpr UINT kCompareItem = 0x0039;  // owner-drawn list sorting: pointers to two item records

WireRequest MakeRequest(WireKind kind, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WireRequest request = NewWireRequest(kind, reinterpret_cast<uintptr_t>(window));
  request.message = message;
  request.wParam = wParam;
  request.lParam = lParam;
  return request;
}

// The socket of a window's process, in the folder checked just now: by the
// look-up of this thread that found the window there and kept its
// connection, else here.
bool PathOfWindow(HWND window, std::string* path) {
  if (!user::IsRemoteHandle(window))
    return false;
  *path = SocketPathOf(PrivateFolderPath(), user::ProcessOfHandle(window));
  std::string folder;
  return KeepsConnectionTo(*path) || EnsurePrivateFolder(&folder);
}

// Sends a request about one window and sets the caller's last error from
// the answer.
bool AskAboutWindow(HWND window, const WireRequest& request, DWORD timeoutMs, WireReply* reply) {
  std::string path;
  if (!PathOfWindow(window, &path) || !Exchange(path, request, {}, reply, timeoutMs)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (reply->error) {
    SetLastError(reply->error);
    return false;
  }
  return true;
}

void AppendText(std::vector<char>* payload, const std::u16string* text, uint32_t* length) {
  if (!text)
    return;
  *length = static_cast<uint32_t>(text->size());
  const char* bytes = reinterpret_cast<const char*>(text->data());
  payload->insert(payload->end(), bytes, bytes + text->size() * sizeof(char16_t));
}

// One send in flight: a helper thread talks to the peer while the sender's
// thread waits on the wait core and keeps serving what is sent to it.
constexpr DWORD kSocketGraceMs = 2000;

struct RemoteCall {
  std::string path;
  WireRequest request;
  std::vector<char> payload;
  DWORD timeoutMs = 0;
  WireReply reply = {};
  bool ok = false;
  bool done = false;
};

void* RemoteCallThread(void* argument) {
  auto* holder = static_cast<std::shared_ptr<RemoteCall>*>(argument);
  std::shared_ptr<RemoteCall> call = *holder;
  delete holder;
  WireReply reply = {};
  // The socket waits longer than the sender does, so that a slow peer shows
  // as the sender's time-out and only a broken connection as a lost window.
  DWORD socketTimeoutMs = call->timeoutMs == INFINITE ? INFINITE : call->timeoutMs + kSocketGraceMs;
  bool ok = Exchange(call->path, call->request, call->payload, &reply, socketTimeoutMs);
  std::lock_guard<std::mutex> guard(WaitCore::Mutex());
  call->reply = reply;
  call->ok = ok;
  call->done = true;
  WaitCore::NotifyAll();
  return nullptr;
}

bool StartCall(const std::shared_ptr<RemoteCall>& call) {
  auto* holder = new (std::nothrow) std::shared_ptr<RemoteCall>(call);
  if (!holder)
    return false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  bool started = pthread_create(&thread, &attributes, RemoteCallThread, holder) == 0;
  pthread_attr_destroy(&attributes);
  if (!started)
    delete holder;
  return started;
}

// The sender's thread waits on the wait core, serving what is sent to it,
// while a helper talks to the peer. False with the last error set when no
// answer came.
bool CallServing(const std::shared_ptr<RemoteCall>& call) {
  user::MessageQueue* self = user::MessageQueue::Current();
  if (!self || !StartCall(call)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  std::unique_lock<std::mutex> lock(WaitCore::Mutex());
  if (!self->WaitServing(lock, [&] { return call->done; }, call->timeoutMs) || !call->ok) {
    SetLastError(call->done ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TIMEOUT);
    return false;
  }
  return true;
}

// A thread without a message queue owns no window, so nothing can be sent to
// it while it waits: it talks to the peer itself, within its time-out (a
// short-lived program handing its command line over starts no thread).
bool CallFromThisThread(RemoteCall* call) {
  const uint64_t start = MonotonicMs();
  const DWORD socketTimeoutMs = call->timeoutMs ? call->timeoutMs : 1;  // 0 would be no time-out at all
  if (Exchange(call->path, call->request, call->payload, &call->reply, socketTimeoutMs))
    return true;
  const bool timedOut = call->timeoutMs != INFINITE && MonotonicMs() - start >= call->timeoutMs;
  SetLastError(timedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

}  // namespace

bool CarriesPointers(UINT message, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_GETDLGCODE:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case kCompareItem:
      return true;
    case WM_SETTINGCHANGE:
      return lParam != 0;  // a section name in the sender's memory
    default:
      return false;
  }
}

HWND FindRemoteWindow(const std::u16string* className, const std::u16string* title) {
  WireRequest request = MakeRequest(WireKind::Find, nullptr, 0, 0, 0);
  std::vector<char> payload;
  AppendText(&payload, className, &request.classLength);
  AppendText(&payload, title, &request.titleLength);
  request.payloadBytes = static_cast<uint32_t>(payload.size());
  // A thread without a message queue (a start handing its command line
  // over) talks to the peer itself, so the request it makes next can use
  // the same connection; another's sends go through a helper thread.
  const bool keepIfFound = !user::MessageQueue::CurrentExists();
  std::string peer;
  HWND found = reinterpret_cast<HWND>(static_cast<uintptr_t>(FindPeerWindow(request, payload, keepIfFound, &peer)));
  return user::IsRemoteHandle(found) ? found : nullptr;
}

bool SendRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT* result) {
  *result = 0;
  if (message != WM_COPYDATA && CarriesPointers(message, lParam)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  auto call = std::make_shared<RemoteCall>();
  if (!PathOfWindow(window, &call->path)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  call->request = MakeRequest(WireKind::Send, window, message, wParam, lParam);
  call->timeoutMs = timeoutMs;
  call->request.timeoutMs = timeoutMs;
  if (message == WM_COPYDATA) {
    const COPYDATASTRUCT* record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!record || (record->cbData && !record->lpData) || record->cbData > kMaxPayloadBytes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    const char* bytes = static_cast<const char*>(record->lpData);
    call->payload.assign(bytes, bytes + record->cbData);  // the helper may outlive the caller's buffer
    call->request.lParam = static_cast<int64_t>(record->dwData);
    call->request.payloadBytes = record->cbData;
  }
  const bool answered = user::MessageQueue::CurrentExists() ? CallServing(call) : CallFromThisThread(call.get());
  if (!answered)
    return false;
  if (call->reply.error) {
    SetLastError(call->reply.error);
    return false;
  }
  *result = static_cast<LRESULT>(call->reply.result);
  return true;
}

bool PostRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CarriesPointers(message, lParam)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  WireReply reply;
  return AskAboutWindow(window, MakeRequest(WireKind::Post, window, message, wParam, lParam), kQuickTimeoutMs, &reply);
}

void BroadcastRemote(UINT message, WPARAM wParam, LPARAM lParam) {
  if (CarriesPointers(message, lParam))
    return;
  WireRequest request = MakeRequest(WireKind::Broadcast, nullptr, message, wParam, lParam);
  for (const auto& [process, path] : PeerSockets()) {
    WireReply reply;
    Exchange(path, request, {}, &reply, kQuickTimeoutMs);
  }
}

bool ForegroundRemote(HWND window) {
  HWND target = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) & ~static_cast<uintptr_t>(1));
  WireRequest request = MakeRequest(WireKind::Foreground, window, 0, 0, 0);
  WireReply reply;
  return AskAboutWindow(target, request, kQuickTimeoutMs, &reply);
}

bool IsRemoteWindowAlive(HWND window) {
  WireReply reply;
  return AskAboutWindow(window, MakeRequest(WireKind::IsWindow, window, 0, 0, 0), kQuickTimeoutMs, &reply) &&
         reply.result != 0;
}

}  // namespace platform::ipc
