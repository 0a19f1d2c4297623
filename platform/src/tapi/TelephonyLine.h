// One open line of a telephony application: a socket in <run>/phone on
// which the switch's notices arrive, and the telephony thread that turns
// them into LINE_CALLSTATE callbacks, one at a time, in the order sent.
#pragma once

#include "tapi/tapi_private.h"

#include <tapi.h>

#include <atomic>
#include <string>

namespace platform::tapi {

class TelephonyLine {
 public:
  // The line with one reference for the caller, its thread running; null
  // when no socket or thread can be had.
  static TelephonyLine* Create(HLINE handle, DWORD device, LINECALLBACK callback, DWORD_PTR instance);

  void AddRef() { m_references.fetch_add(1); }
  void Release();

  // No callback starts after this; one that runs on another thread is
  // waited for (on the telephony thread itself it goes on to its end).
  void Stop();

  HLINE Handle() const { return m_handle; }
  DWORD Device() const { return m_device; }

 private:
  TelephonyLine(HLINE handle, DWORD device, LINECALLBACK callback, DWORD_PTR instance)
      : m_handle(handle), m_device(device), m_callback(callback), m_instance(instance) {}
  ~TelephonyLine();

  bool Bind();
  static DWORD WINAPI ThreadMain(LPVOID self);
  void Serve();
  void Deliver(const CallNotice& notice);

  const HLINE m_handle;
  const DWORD m_device;
  const LINECALLBACK m_callback;
  const DWORD_PTR m_instance;
  std::atomic<int> m_references{1};
  std::atomic<bool> m_stopping{false};
  int m_socket = -1;
  int m_wake[2] = {-1, -1};  // written to by Stop
  std::string m_path;
  HANDLE m_thread = nullptr;
  DWORD m_threadId = 0;
};

}  // namespace platform::tapi
