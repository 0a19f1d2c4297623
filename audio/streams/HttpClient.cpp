#include "audio/streams/HttpClient.h"

namespace {

constexpr WCHAR kAgent[] = u"Tarvo HTTP Agent";
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
// A request that replaces one gives the old connection a moment to go.
constexpr DWORD kReRequestPauseMs = 100;

}  // namespace

HttpClient::HttpClient(DWORD timeoutMs, DWORD silenceMs)
    : m_connectTimeoutMs(timeoutMs), m_requestTimeoutMs(timeoutMs), m_receiveTimeoutMs(silenceMs) {}

HttpClient::~HttpClient() { CloseAll(); }

void HttpClient::CloseInternetHandle(HINTERNET* handle) {
  if (*handle == nullptr) return;
  InternetCloseHandle(*handle);
  *handle = nullptr;
}

// The layer aborts a call blocked on the request when its handle closes.
void HttpClient::AbortRead() {
  HINTERNET request = m_request.exchange(nullptr);
  if (request != nullptr) InternetCloseHandle(request);
}

// The flag is set before the request is taken: a Request that opens one
// meanwhile finds the flag and closes it itself.
void HttpClient::Cancel() {
  m_cancelled = true;
  AbortRead();
}

void HttpClient::CloseRequest() {
  AbortRead();
  m_contentLength = kNoContentLength;
}

void HttpClient::CloseAll() {
  CloseRequest();
  CloseInternetHandle(&m_connection);
  CloseInternetHandle(&m_session);
  m_hostName[0] = 0;
}

BOOL HttpClient::Connect(const WCHAR* url, INTERNET_PORT port, const WCHAR* user, const WCHAR* password) {
  if (m_session != nullptr) CloseAll();
  if (m_cancelled) return FALSE;
  m_session = InternetOpenW(kAgent, m_accessType, nullptr, nullptr, m_openFlags);
  if (m_session == nullptr) return FALSE;
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = m_hostName;
  parts.dwHostNameLength = kMaxHostChars + 1;
  parts.lpszUrlPath = m_urlPath;
  parts.dwUrlPathLength = kMaxPathChars + 1;
  // The session stays open until the next CloseAll.
  if (url == nullptr || !InternetCrackUrlW(url, 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP) return FALSE;
  DWORD timeout = m_connectTimeoutMs;
  InternetSetOptionW(m_session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
  if (port == INTERNET_INVALID_PORT_NUMBER) port = parts.nPort;
  m_connection = InternetConnectW(m_session, m_hostName, port, user, password, INTERNET_SERVICE_HTTP, 0, 0);
  if (m_connection == nullptr) {
    CloseAll();
    return FALSE;
  }
  return TRUE;
}

BOOL HttpClient::Request(const WCHAR* path) {
  if (m_connection == nullptr) return FALSE;
  if (m_request != nullptr) {
    CloseRequest();
    Sleep(kReRequestPauseMs);
  }
  m_request = HttpOpenRequestW(m_connection, u"GET", path, u"HTTP/1.1", nullptr, nullptr, kRequestFlags, 0);
  if (m_cancelled) CloseRequest();
  if (m_request == nullptr) return FALSE;
  if (!SendWithTimeout()) return FALSE;
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoW(m_request.load(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
      status != HTTP_STATUS_OK) {
    CloseRequest();
    return FALSE;
  }
  DWORD length = 0;
  size = sizeof length;
  const BOOL hasLength =
      HttpQueryInfoW(m_request.load(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size, nullptr);
  m_contentLength = hasLength ? length : kUnknownContentLength;
  DWORD timeout = m_receiveTimeoutMs;
  InternetSetOptionW(m_request.load(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  return TRUE;
}

DWORD WINAPI HttpClient::SendMain(void* request) {
  return HttpSendRequestW(static_cast<HINTERNET>(request), nullptr, 0, nullptr, 0) ? 1 : 0;
}

// Closing the request aborts a send that blocks, so the helper thread ends
// soon after a time-out and is always waited for: a host thread cannot be
// stopped from outside without leaving the transfer's state half changed.
BOOL HttpClient::SendWithTimeout() {
  HANDLE thread = CreateThread(nullptr, 0, SendMain, m_request.load(), 0, nullptr);
  if (thread == nullptr) {
    CloseRequest();
    return FALSE;
  }
  DWORD sent = 0;
  if (WaitForSingleObject(thread, m_requestTimeoutMs) != WAIT_OBJECT_0) {
    CloseRequest();
    WaitForSingleObject(thread, INFINITE);
  } else if (!GetExitCodeThread(thread, &sent) || sent == 0) {
    CloseRequest();
  }
  CloseHandle(thread);
  return m_request != nullptr;
}

BOOL HttpClient::Read(void* buffer, DWORD count, DWORD* read) {
  HINTERNET request = m_request.load();
  if (InternetReadFile(request, buffer, count, read)) return TRUE;
  if (GetLastError() != ERROR_INTERNET_TIMEOUT) return FALSE;
  // An abort meanwhile leaves nothing to try again.
  request = m_request.load();
  if (request == nullptr) return FALSE;
  DWORD timeout = m_receiveTimeoutMs;
  InternetSetOptionW(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  return InternetReadFile(request, buffer, count, read);
}
