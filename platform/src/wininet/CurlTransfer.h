// One HTTP transfer over libcurl, driven on the thread that waits for it
// (no thread of its own): a send waits until the response's headers are in,
// a read until the bytes it wants are. Between calls nothing moves, and at
// most one buffer of body bytes is held (libcurl is paused while it is full),
// so a reader that stops reading stops the server too.
//
// One thread at a time calls it; only Abort may come from any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "hostlib/Curl.h"
#include "wininet/ResponseHeaders.h"

namespace platform {
namespace wininet {

class CurlTransfer {
 public:
  struct Target {
    std::string url;  // "http://host:port/path", already checked and escaped
    std::string agent;
    std::string user;  // empty: none
    std::string password;
    bool headOnly = false;
    bool http10 = false;
  };

  // The library, initialised once per process; null (and *error
  // ERROR_MOD_NOT_FOUND) when the host has none.
  static const hostlib::CurlFunctions* Library(DWORD* error);
  // Null with *error set when the library or memory is missing.
  static CurlTransfer* Create(DWORD* error);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Starts fetching target's body from byte offset (a range request when
  // offset is not 0), dropping a transfer that still runs. 0 or an error.
  [[nodiscard]] DWORD Start(const Target& target, unsigned long long offset, DWORD connectTimeoutMs);
  // Waits until the response's headers are in, with idleMs (INFINITE: no
  // limit) for each silence of the server once connected. For a transfer
  // from an offset, the response must deliver the body from there: a 206
  // that starts there, a 200 (its bytes before the offset are skipped), or a
  // 416 (the offset lies past the end: an empty body). 0 or an error.
  [[nodiscard]] DWORD AwaitHeaders(DWORD idleMs);
  // Copies body bytes until count are copied or the body ended (0; *read
  // tells how many), or until it fails (the error; *read still tells the
  // bytes that were copied before).
  [[nodiscard]] DWORD Read(BYTE* buffer, DWORD count, DWORD* read, DWORD idleMs);
  // Drops up to count of the bytes already held; the number dropped.
  DWORD Discard(DWORD count);
  DWORD Held() const { return static_cast<DWORD>(m_end - m_start); }
  // Drops the running transfer (and its connection when the body was not
  // read to its end).
  void Stop();
  // From any thread: the wait in progress, and every later one, ends with
  // ERROR_INTERNET_OPERATION_CANCELLED.
  void Abort();

  const ResponseHeaders& Headers() const { return m_headers; }

 private:
  enum class Goal { Headers, Body };

  CurlTransfer(const hostlib::CurlFunctions* curl, CURLM* multi, CURL* easy);

  void ResetState(unsigned long long offset);
  [[nodiscard]] bool SetOptions(const Target& target, unsigned long long offset, DWORD connectTimeoutMs);
  [[nodiscard]] DWORD Pump(Goal goal, DWORD idleMs);
  bool Reached(Goal goal) const;
  void CollectFinished();
  DWORD FinishedError() const;
  void Resume();

  static size_t OnHeaderData(char* data, size_t size, size_t count, void* self);
  static size_t OnBodyData(char* data, size_t size, size_t count, void* self);
  static int OnConnected(void* self, char*, char*, int, int);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  size_t TakeHeaderLine(const char* data, size_t length);
  size_t TakeBody(const char* data, size_t length);
  [[nodiscard]] bool EndOfHeaders();
  [[nodiscard]] bool MakeRoom(size_t length);

  const hostlib::CurlFunctions* m_curl;
  CURLM* m_multi;
  CURL* m_easy;
  std::atomic<bool> m_aborted{false};

  bool m_running = false;   // the easy handle is in the multi handle
  bool m_finished = false;  // libcurl reported the transfer done
  CURLcode m_result = CURLE_OK;
  DWORD m_failure = 0;      // our own reason for stopping libcurl
  bool m_connected = false;
  unsigned long long m_lastActivity = 0;

  ResponseHeaders m_headers;
  bool m_headersDone = false;
  size_t m_headerBytes = 0;

  unsigned long long m_offset = 0;  // where the asked body begins
  unsigned long long m_skip = 0;    // body bytes still to drop before it
  bool m_pastEnd = false;

  BYTE* m_buffer = nullptr;
  size_t m_capacity = 0;
  size_t m_start = 0;  // of the first held byte
  size_t m_end = 0;
  bool m_paused = false;
  std::string m_range;
};

}  // namespace wininet
}  // namespace platform
