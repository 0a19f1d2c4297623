// A small HTTP client over the platform's WinInet calls: connects to the
// server of an "http://" address, sends a GET for a path on a helper thread
// so that the caller can give up after a time-out even while the send
// blocks, checks the status and reads the body.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>

class HttpClient {
 public:
  // Longest host name and path (characters) an address may have.
  static constexpr DWORD kMaxHostChars = 63;
  static constexpr DWORD kMaxPathChars = 127;
  // Content length while no request is open, and when the server sent none.
  static constexpr DWORD kNoContentLength = 0;
  static constexpr DWORD kUnknownContentLength = 0xFFFFFFFFu;

  // timeoutMs bounds the connection and, for a request, the send and each
  // silence of the server while reading.
  explicit HttpClient(DWORD timeoutMs) : HttpClient(timeoutMs, timeoutMs) {}
  // silenceMs bounds each silence while reading instead (tests give a slow
  // open room and still find a silent server quickly).
  HttpClient(DWORD timeoutMs, DWORD silenceMs);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Opens a session and names the server of url (closing what was open).
  // port INTERNET_INVALID_PORT_NUMBER: the port written in the address, 80
  // when it names none. user and password may be null.
  [[nodiscard]] BOOL Connect(const WCHAR* url, INTERNET_PORT port, const WCHAR* user, const WCHAR* password);
  // GETs path (closing a request still open); true when the response's
  // status is 200. Gives up after the time-out.
  [[nodiscard]] BOOL Request(const WCHAR* path);
  // Blocks until count bytes arrived or the body ended; a read that timed
  // out is tried once more.
  [[nodiscard]] BOOL Read(void* buffer, DWORD count, DWORD* read);
  void CloseRequest();
  // Closes request, connection and session, in that order.
  void CloseAll();
  // Closes the request from any thread: a Read blocked on it ends at once
  // (it fails), and nothing more is read.
  void AbortRead();
  // From any thread: AbortRead, and a send under way ends at once (it
  // fails); every later Connect and Request fails.
  void Cancel();

  HINTERNET RequestHandle() const { return m_request.load(); }
  DWORD ContentLength() const { return m_contentLength; }
  // The path of the address given to Connect ("/music/a.wav").
  const WCHAR* UrlPath() const { return m_urlPath; }

 private:
  static DWORD WINAPI SendMain(void* request);
  [[nodiscard]] BOOL SendWithTimeout();
  static void CloseInternetHandle(HINTERNET* handle);

  HINTERNET m_session = nullptr;
  HINTERNET m_connection = nullptr;
  // Atomic for AbortRead, the one call that comes from another thread.
  std::atomic<HINTERNET> m_request{nullptr};
  const DWORD m_accessType = INTERNET_OPEN_TYPE_DIRECT;
  const DWORD m_openFlags = 0;
  DWORD m_connectTimeoutMs;
  DWORD m_requestTimeoutMs;
  DWORD m_receiveTimeoutMs;
  WCHAR m_hostName[kMaxHostChars + 1] = {};
  WCHAR m_urlPath[kMaxPathChars + 1] = {};
  DWORD m_contentLength = kNoContentLength;
  std::atomic<bool> m_cancelled{false};
};
