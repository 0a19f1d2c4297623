/*
 * Runs one HTTP transfer at a time over a libcurl easy handle placed in a private multi handle.
 * Start adds the easy handle but moves no bytes; AwaitHeaders and Read then call Pump, which
 * alternates curl_multi_perform and curl_multi_poll until its goal is met, the transfer ends, the
 * server is silent too long or Abort is called. libcurl's callbacks run inside those calls, on the
 * same thread, and fill m_headers and the window m_start..m_end of m_buffer, which Read empties.
 * The callbacks record their own reason for stopping in m_failure, which outranks libcurl's result
 * code.
 */
#include "wininet/CurlTransfer.h"

#include <wininet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kernel/KernelObject.h"
#include "wininet/wininet_private.h"

namespace platform {
namespace wininet {

namespace {

// Far above what any server sends (a few KB), far below what a hostile one
// could make the client hold.
constexpr size_t kMaxHeaderBytes = 256 * 1024;
// Body bytes held between reads: two of libcurl's receive chunks and more.
constexpr size_t kBodyBufferBytes = 64 * 1024;
// Longest single wait while no idle limit applies; libcurl's own timers
// (the connect time-out) shorten it.
constexpr long kPollSliceMs = 1000;

// A code not listed becomes ERROR_INTERNET_INTERNAL_ERROR. CURLE_WRITE_ERROR, which a callback
// that refuses data causes, is among them, so FinishedError looks at m_failure before coming here.
DWORD ErrorOf(CURLcode result) {
  switch (result) {
    case CURLE_OK:
      return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_OUT_OF_MEMORY:
      return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_INTERNET_INVALID_URL;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_ABORTED_BY_CALLBACK:
      return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

}  // namespace

const hostlib::CurlFunctions* CurlTransfer::Library(DWORD* error) {
  struct Initialised {
    Initialised() {
      const hostlib::CurlFunctions* library = hostlib::Curl(nullptr);
      // Plain HTTP only: the TLS back end is never set up.
      if (library != nullptr && library->curl_global_init(CURL_GLOBAL_NOTHING) == CURLE_OK) curl = library;
    }
    const hostlib::CurlFunctions* curl = nullptr;
  };
  // The language runs this initialisation once, even when threads race for it. A failure is kept
  // as well: later calls answer ERROR_MOD_NOT_FOUND without trying again.
  static const Initialised initialised;
  if (initialised.curl == nullptr) *error = ERROR_MOD_NOT_FOUND;
  return initialised.curl;
}

CurlTransfer* CurlTransfer::Create(DWORD* error) {
  const hostlib::CurlFunctions* curl = Library(error);
  if (curl == nullptr) return nullptr;
  CURLM* multi = curl->curl_multi_init();
  CURL* easy = curl->curl_easy_init();
  CurlTransfer* transfer = multi && easy ? new (std::nothrow) CurlTransfer(curl, multi, easy) : nullptr;
  if (transfer != nullptr) {
    transfer->m_buffer = static_cast<BYTE*>(malloc(kBodyBufferBytes));
    if (transfer->m_buffer != nullptr) {
      transfer->m_capacity = kBodyBufferBytes;
      return transfer;
    }
    // The destructor already frees both libcurl handles, so this path must return here and not
    // reach the cleanup below.
    delete transfer;
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  if (easy) curl->curl_easy_cleanup(easy);
  if (multi) curl->curl_multi_cleanup(multi);
  *error = ERROR_NOT_ENOUGH_MEMORY;
  return nullptr;
}

CurlTransfer::CurlTransfer(const hostlib::CurlFunctions* curl, CURLM* multi, CURL* easy)
    : m_curl(curl), m_multi(multi), m_easy(easy) {}

CurlTransfer::~CurlTransfer() {
  // The easy handle must leave the multi handle before either is cleaned up.
  Stop();
  m_curl->curl_easy_cleanup(m_easy);
  m_curl->curl_multi_cleanup(m_multi);
  free(m_buffer);
}

// ---- Starting and stopping ----------------------------------------------------

DWORD CurlTransfer::Start(const Target& target, unsigned long long offset, DWORD connectTimeoutMs) {
  Stop();
  // ResetState leaves m_aborted alone, so an aborted transfer can never be started again.
  if (m_aborted) return ERROR_INTERNET_OPERATION_CANCELLED;
  ResetState(offset);
  if (!SetOptions(target, offset, connectTimeoutMs)) return ERROR_INTERNET_INTERNAL_ERROR;
  if (m_curl->curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
  m_running = true;
  return 0;
}

void CurlTransfer::ResetState(unsigned long long offset) {
  m_finished = false;
  m_result = CURLE_OK;
  m_failure = 0;
  m_connected = false;
  m_headers.Clear();
  m_headersDone = false;
  m_headerBytes = 0;
  m_offset = offset;
  m_skip = 0;
  m_pastEnd = false;
  m_start = m_end = 0;
  m_paused = false;
}

// The easy handle keeps its options from one transfer to the next, so each option used here is set
// again, the unneeded ones to null: otherwise the range of a restart would stay in force for a
// later transfer from 0. Offset 500 gives the range "500-", offset 0 none.
bool CurlTransfer::SetOptions(const Target& target, unsigned long long offset, DWORD connectTimeoutMs) {
  CURL* easy = m_easy;
  auto set = m_curl->curl_easy_setopt;
  m_range = offset != 0 ? std::to_string(offset) + "-" : std::string();
  const long connectMs = connectTimeoutMs == INFINITE ? 0 : static_cast<long>(connectTimeoutMs);
  const bool ok =
      set(easy, CURLOPT_URL, target.url.c_str()) == CURLE_OK &&
      set(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
      // Direct connections only: the host's proxy variables do not apply.
      set(easy, CURLOPT_PROXY, "") == CURLE_OK &&
      set(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      set(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(target.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
      set(easy, CURLOPT_USERAGENT, target.agent.c_str()) == CURLE_OK &&
      set(easy, CURLOPT_NOBODY, target.headOnly ? 1L : 0L) == CURLE_OK &&
      set(easy, CURLOPT_RANGE, m_range.empty() ? nullptr : m_range.c_str()) == CURLE_OK &&
      set(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK &&
      set(easy, CURLOPT_USERNAME, target.user.empty() ? nullptr : target.user.c_str()) == CURLE_OK &&
      set(easy, CURLOPT_PASSWORD, target.user.empty() ? nullptr : target.password.c_str()) == CURLE_OK &&
      set(easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeaderData) == CURLE_OK &&
      set(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
      set(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBodyData) == CURLE_OK &&
      set(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
      set(easy, CURLOPT_PREREQFUNCTION, &CurlTransfer::OnConnected) == CURLE_OK &&
      set(easy, CURLOPT_PREREQDATA, this) == CURLE_OK &&
      // libcurl asks this between its steps (resolving and connecting too):
      // an abort ends the transfer there, inside libcurl.
      set(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
      set(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress) == CURLE_OK &&
      set(easy, CURLOPT_XFERINFODATA, this) == CURLE_OK;
  return ok;
}

// Held body bytes are thrown away, while m_headers and m_failure stay until the next Start.
void CurlTransfer::Stop() {
  if (!m_running) return;
  m_curl->curl_multi_remove_handle(m_multi, m_easy);
  m_running = false;
  m_paused = false;
  m_start = m_end = 0;
}

void CurlTransfer::Abort() {
  // The flag goes first: a Pump woken before it was set would find nothing to do and could sleep
  // again.
  m_aborted = true;
  m_curl->curl_multi_wakeup(m_multi);
}

// ---- Waiting --------------------------------------------------------------------

DWORD CurlTransfer::AwaitHeaders(DWORD idleMs) {
  if (!m_running) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  const DWORD error = Pump(Goal::Headers, idleMs);
  if (error != 0) return error;
  // EndOfHeaders sets m_headersDone before it judges the status, so Pump can answer 0 even for a
  // refused response. With offset 500 and status 404 the refusal shows only here.
  return m_failure;
}

DWORD CurlTransfer::Read(BYTE* buffer, DWORD count, DWORD* read, DWORD idleMs) {
  *read = 0;
  if (!m_running) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
  for (;;) {
    const DWORD copied = static_cast<DWORD>(std::min<size_t>(Held(), count - *read));
    memcpy(buffer + *read, m_buffer + m_start, copied);
    m_start += copied;
    *read += copied;
    // A full read succeeds even if the transfer has already failed; the error comes with the read
    // that runs short.
    if (*read == count) return 0;
    if (m_finished) return FinishedError();
    // The buffer is empty here, or count would have been reached, so a chunk held back by a pause
    // can now be taken.
    Resume();
    const DWORD error = Pump(Goal::Body, idleMs);
    if (error != 0) return error;
  }
}

DWORD CurlTransfer::Discard(DWORD count) {
  const DWORD dropped = static_cast<DWORD>(std::min<size_t>(Held(), count));
  m_start += dropped;
  return dropped;
}

DWORD CurlTransfer::Pump(Goal goal, DWORD idleMs) {
  // Time spent between calls must not count as the server's silence.
  m_lastActivity = MonotonicMs();
  BlockedCall blocked;
  for (;;) {
    if (m_aborted) return ERROR_INTERNET_OPERATION_CANCELLED;
    // Checked before m_finished, so bytes that came in with the end of the transfer are delivered
    // before its result is. A transfer that ends cleanly without complete headers is reported as
    // an invalid response.
    if (Reached(goal)) return 0;
    if (m_finished) return goal == Goal::Headers && FinishedError() == 0 ? ERROR_HTTP_INVALID_SERVER_RESPONSE
                                                                          : FinishedError();
    int running = 0;
    if (m_curl->curl_multi_perform(m_multi, &running) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    CollectFinished();
    if (m_aborted || Reached(goal) || m_finished) continue;
    long waitMs = kPollSliceMs;
    // Until connected only libcurl's connect time-out applies.
    if (m_connected && idleMs != INFINITE) {
      const unsigned long long silent = MonotonicMs() - m_lastActivity;
      if (silent >= idleMs) return ERROR_INTERNET_TIMEOUT;
      // With idleMs 30000 and 29600 ms of silence the poll lasts at most 400 ms; after 5000 ms of
      // silence it lasts at most the 1000 ms slice.
      waitMs = std::min<long>(waitMs, static_cast<long>(idleMs - silent));
    }
    blocked.Begin();
    if (m_curl->curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(waitMs), nullptr) != CURLM_OK)
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

bool CurlTransfer::Reached(Goal goal) const { return goal == Goal::Headers ? m_headersDone : Held() != 0; }

void CurlTransfer::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = m_curl->curl_multi_info_read(m_multi, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != m_easy) continue;
    m_finished = true;
    m_result = message->data.result;
  }
}

DWORD CurlTransfer::FinishedError() const {
  if (m_failure != 0) return m_failure;
  return ErrorOf(m_result);
}

void CurlTransfer::Resume() {
  if (!m_paused) return;
  // Cleared before the call: OnBodyData may run inside it and pause again, and clearing afterwards
  // would lose that pause, leaving the transfer stuck.
  m_paused = false;
  // May hand over the chunk it held back at once, through OnBodyData.
  m_curl->curl_easy_pause(m_easy, CURLPAUSE_CONT);
}

// ---- libcurl's callbacks --------------------------------------------------------

size_t CurlTransfer::OnHeaderData(char* data, size_t size, size_t count, void* self) {
  return static_cast<CurlTransfer*>(self)->TakeHeaderLine(data, size * count);
}

size_t CurlTransfer::OnBodyData(char* data, size_t size, size_t count, void* self) {
  return static_cast<CurlTransfer*>(self)->TakeBody(data, size * count);
}

int CurlTransfer::OnConnected(void* self, char*, char*, int, int) {
  CurlTransfer* transfer = static_cast<CurlTransfer*>(self);
  transfer->m_connected = true;
  // The idle limit starts to count here, so time spent resolving and connecting is not charged to
  // it.
  transfer->m_lastActivity = MonotonicMs();
  return CURL_PREREQFUNC_OK;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<CurlTransfer*>(self)->m_aborted ? 1 : 0;
}

// Answering less than length stops the transfer (CURLE_WRITE_ERROR), with
// m_failure as the reason.
size_t CurlTransfer::TakeHeaderLine(const char* data, size_t length) {
  m_lastActivity = MonotonicMs();
  m_headerBytes += length;
  if (m_headerBytes > kMaxHeaderBytes) {
    m_failure = ERROR_HTTP_INVALID_SERVER_RESPONSE;
    return 0;
  }
  // libcurl passes one line per call with its line end and no terminating null; "HTTP/1.1 200
  // OK\r\n" goes from 17 bytes to 15. A line with nothing left closes the header block.
  size_t text = length;
  while (text > 0 && (data[text - 1] == '\n' || data[text - 1] == '\r')) --text;
  if (text != 0) {
    m_headers.AddLine(data, text);
    return length;
  }
  return EndOfHeaders() ? length : 0;
}

bool CurlTransfer::EndOfHeaders() {
  const unsigned status = m_headers.StatusCode();
  if (status >= 100 && status < 200) {  // an interim answer; the real one follows
    m_headers.Clear();
    return true;
  }
  m_headersDone = true;
  // From offset 0 any final status is accepted, so a 404 and its body reach the caller as a normal
  // response.
  if (m_offset == 0) return true;
  unsigned long long first = 0;
  if (status == HTTP_STATUS_PARTIAL_CONTENT && m_headers.RangeStart(&first) && first == m_offset) return true;
  if (status == HTTP_STATUS_OK) {
    m_skip = m_offset;
    return true;
  }
  if (status == 416) {  // the range starts past the end
    m_pastEnd = true;
    return true;
  }
  m_failure = ERROR_HTTP_INVALID_SERVER_RESPONSE;
  return false;
}

size_t CurlTransfer::TakeBody(const char* data, size_t length) {
  m_lastActivity = MonotonicMs();
  if (m_pastEnd) return length;
  // With m_skip 500, a chunk of 300 is dropped whole and leaves 200; the next one of 1000 loses
  // 200 and 800 are stored.
  const size_t dropped = static_cast<size_t>(std::min<unsigned long long>(m_skip, length));
  const size_t kept = length - dropped;
  // A pause hands the same chunk over again later, so nothing of it may be
  // taken before.
  if (!MakeRoom(kept)) {
    if (Held() == 0) {  // not even an empty buffer takes it
      m_failure = ERROR_NOT_ENOUGH_MEMORY;
      return 0;
    }
    m_paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  m_skip -= dropped;
  memcpy(m_buffer + m_end, data + dropped, kept);
  m_end += kept;
  return length;
}

// Tries the space behind m_end, then slides the held bytes to the front, then grows. With capacity
// 65536, m_start 50000 and m_end 60000, a chunk of 16384 does not fit in the 5536 behind, but
// after the slide 55536 are free.
bool CurlTransfer::MakeRoom(size_t length) {
  if (m_capacity - m_end >= length) return true;
  if (m_start != 0) {
    memmove(m_buffer, m_buffer + m_start, m_end - m_start);
    m_end -= m_start;
    m_start = 0;
    if (m_capacity - m_end >= length) return true;
  }
  // Here m_start is 0, so m_end is the number of bytes held. While there are any, false makes
  // TakeBody pause, which keeps a slow reader from growing the buffer.
  if (m_end != 0) return false;
  // A chunk larger than the whole buffer: grow rather than stall.
  BYTE* larger = static_cast<BYTE*>(realloc(m_buffer, length));
  if (larger == nullptr) return false;
  m_buffer = larger;
  m_capacity = length;
  return true;
}

}  // namespace wininet
}  // namespace platform
