/*
 * Gives one request a read position in its response body, on top of a CurlTransfer it owns. Send
 * starts the transfer and keeps a copy of the response headers; Read, SetFilePointer and QueryInfo
 * work only after a Send that succeeded. SetFilePointer makes no request itself: it either drops
 * bytes already held or stops the transfer and sets m_restartPending, and the next Read fetches
 * again from m_position. m_busy is held for the whole of each of these calls, waits included.
 */
#include "wininet/HttpRequest.h"

#include <limits>

namespace platform {
namespace wininet {

namespace {

// Query levels answered from a field of the response.
struct NamedField {
  DWORD level;
  const char* name;
};
constexpr NamedField kNamedFields[] = {
    {HTTP_QUERY_CONTENT_TYPE, "Content-Type"},
    {HTTP_QUERY_CONTENT_LENGTH, "Content-Length"},
    {HTTP_QUERY_LOCATION, "Location"},
    {HTTP_QUERY_CONTENT_RANGE, "Content-Range"},
};

}  // namespace

HttpRequest* HttpRequest::Create(InternetConnection* connection, const CurlTransfer::Target& target,
                                 DWORD* error) {
  CurlTransfer* transfer = CurlTransfer::Create(error);
  if (transfer == nullptr) return nullptr;
  HttpRequest* request = new (std::nothrow) HttpRequest(connection, target, transfer);
  if (request == nullptr) {
    // The request would have owned the transfer; without one it must be freed here.
    delete transfer;
    *error = ERROR_NOT_ENOUGH_MEMORY;
  }
  return request;
}

HttpRequest::HttpRequest(InternetConnection* connection, const CurlTransfer::Target& target,
                         CurlTransfer* transfer)
    : InternetHandle(Type::Request, connection), m_transfer(transfer), m_target(target) {}

HttpRequest::~HttpRequest() { delete m_transfer; }

DWORD HttpRequest::Send() {
  std::lock_guard<std::mutex> turn(m_busy);
  // Cleared first, so a failed resend leaves no old response to read or query.
  m_sent = false;
  DWORD error = m_transfer->Start(m_target, 0, Timeout(INTERNET_OPTION_CONNECT_TIMEOUT));
  if (error == 0) error = m_transfer->AwaitHeaders(Timeout(INTERNET_OPTION_RECEIVE_TIMEOUT));
  if (error != 0) {
    m_transfer->Stop();
    return error;
  }
  // Copied because a restart clears the transfer's headers and fills them from its own answer,
  // perhaps a 206, while QueryInfo must go on answering for this one.
  m_response = m_transfer->Headers();
  m_hasLength = m_response.ContentLength(&m_length);
  m_position = 0;
  m_restartPending = false;
  m_sent = true;
  return 0;
}

DWORD HttpRequest::Read(BYTE* buffer, DWORD count, DWORD* read) {
  std::lock_guard<std::mutex> turn(m_busy);
  *read = 0;
  if (!m_sent) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  if (m_target.headOnly || count == 0) return 0;
  if (m_restartPending) {
    // At or past a known end, a read gives 0 bytes without a request.
    if (m_hasLength && m_position >= m_length) return 0;
    const DWORD error = RestartAtPosition();
    if (error != 0) return error;
  }
  const DWORD error = m_transfer->Read(buffer, count, read, Timeout(INTERNET_OPTION_RECEIVE_TIMEOUT));
  // Counted on failure too, as the bytes copied before the error are the caller's.
  m_position += *read;
  return error;
}

DWORD HttpRequest::RestartAtPosition() {
  DWORD error = m_transfer->Start(m_target, m_position, Timeout(INTERNET_OPTION_CONNECT_TIMEOUT));
  if (error == 0) error = m_transfer->AwaitHeaders(Timeout(INTERNET_OPTION_RECEIVE_TIMEOUT));
  if (error != 0) {
    m_transfer->Stop();  // the next read tries again
    return error;
  }
  m_restartPending = false;
  return 0;
}

DWORD HttpRequest::SetFilePointer(LONG distance, DWORD method, DWORD* position) {
  std::lock_guard<std::mutex> turn(m_busy);
  if (!m_sent) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  long long base;
  switch (method) {
    case FILE_BEGIN:
      base = 0;
      break;
    case FILE_CURRENT:
      base = static_cast<long long>(m_position);
      break;
    case FILE_END:
      if (!m_hasLength) return ERROR_INTERNET_INVALID_OPERATION;
      base = static_cast<long long>(m_length);
      break;
    default:
      return ERROR_INVALID_PARAMETER;
  }
  // With FILE_END, length 1000 and distance -200 the target is 800. A target past the end is
  // allowed.
  const long long target = base + distance;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  // The answer is a DWORD, and INVALID_SET_FILE_POINTER means failure.
  if (target >= static_cast<long long>(INVALID_SET_FILE_POINTER)) return ERROR_INVALID_PARAMETER;
  const unsigned long long to = static_cast<unsigned long long>(target);
  // At position 100 with 50 bytes held, 150 is reached by dropping all 50, while 151 or 90 needs a
  // restart.
  const bool aheadWithinHeld =
      !m_restartPending && to >= m_position && to - m_position <= m_transfer->Held();
  if (aheadWithinHeld) {
    m_transfer->Discard(static_cast<DWORD>(to - m_position));
  } else if (to != m_position) {
    m_transfer->Stop();
    m_restartPending = true;
  }
  m_position = to;
  *position = static_cast<DWORD>(to);
  return 0;
}

DWORD HttpRequest::QueryInfo(DWORD level, unsigned occurrence, std::string* value) {
  std::lock_guard<std::mutex> turn(m_busy);
  if (!m_sent) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  // The status line occurs once, so only occurrence 0 finds it.
  if (level == HTTP_QUERY_STATUS_CODE || level == HTTP_QUERY_STATUS_TEXT) {
    if (occurrence != 0) return ERROR_HTTP_HEADER_NOT_FOUND;
    *value = level == HTTP_QUERY_STATUS_CODE ? std::to_string(m_response.StatusCode()) : m_response.StatusText();
    return 0;
  }
  for (const NamedField& field : kNamedFields) {
    if (field.level != level) continue;
    return m_response.Find(field.name, occurrence, value) ? 0 : ERROR_HTTP_HEADER_NOT_FOUND;
  }
  return ERROR_HTTP_INVALID_QUERY_REQUEST;
}

}  // namespace wininet
}  // namespace platform
