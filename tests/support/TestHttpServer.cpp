/*
 * Runs one acceptor thread and a thread for each connection, which reads a request head, records
 * it, looks up the reply for its path and sends it with whatever misbehaviour the reply asks for.
 * One mutex guards the replies, the recorded requests, the open sockets, the count of client
 * closes and the thread list, and tests wait on its condition variable. A reply has to be
 * registered before its request arrives, since the lookup follows the head at once. Shutdown
 * writes a byte into a pipe that nobody reads, so the pipe stays readable and ends every poll.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace testing_support {

namespace {

// Compared before a chunk is added, so a head can pass it by up to one chunk of 4096 bytes.
constexpr size_t kMaxHeadBytes = 64 * 1024;
// Turns an event that never comes into a false result instead of a test that hangs.
constexpr auto kSafetyLimit = std::chrono::seconds(30);

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string FieldValue(const std::string& head, const char* name) {
  // The leading line break ties the match to the start of a field: "Range" does not match inside
  // "If-Range", nor in the request line.
  const std::string key = std::string("\r\n") + name + ":";
  auto it = std::search(head.begin(), head.end(), key.begin(), key.end(),
                        [](char a, char b) { return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b)); });
  if (it == head.end()) return std::string();
  size_t at = static_cast<size_t>(it - head.begin()) + key.size();
  while (at < head.size() && head[at] == ' ') ++at;
  return head.substr(at, head.find("\r\n", at) - at);
}

}  // namespace

std::string TestHttpServer::PatternBody(size_t length) {
  std::string body(length, '\0');
  // The offset / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, byte 256
  // is (1792 + 1) & 0xFF = 1. A body shifted by 256 therefore shows as different.
  for (size_t i = 0; i < length; ++i) body[i] = PatternByte(i);
  return body;
}

TestHttpServer::TestHttpServer() {
  if (pipe(m_wake) != 0) return;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left 0, so bind picks a free one and getsockname reads it back. On failure
  // m_listener stays -1, which Listening() reports.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (listener >= 0) close(listener);
    return;
  }
  m_listener = listener;
  m_port = ntohs(address.sin_port);
  // Started last, because AcceptLoop reads m_listener without the lock.
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  // The stop byte goes first, so that threads woken by the shutdowns below find Stopping() true
  // and do not count a client close.
  if (m_wake[1] >= 0) {
    const char stop = 1;
    (void)!write(m_wake[1], &stop, 1);
  }
  {
    // Shutdown frees threads blocked in send, which does not poll the pipe. The lock must be
    // released before the joins: each connection thread needs it to leave the list.
    std::lock_guard<std::mutex> guard(m_mutex);
    for (int connection : m_connections) shutdown(connection, SHUT_RDWR);
  }
  if (m_acceptor.joinable()) m_acceptor.join();
  // No thread is added once the acceptor ended.
  for (std::thread& thread : m_threads) thread.join();
  if (m_listener >= 0) close(m_listener);
  for (int end : m_wake)
    if (end >= 0) close(end);
}

std::u16string TestHttpServer::Url(const std::string& path) const {
  const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + path;
  return std::u16string(url.begin(), url.end());
}

void TestHttpServer::Serve(const std::string& path, const HttpReply& reply) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Rows are added, not replaced; ReplyFor searches from the back, so the latest reply for a path
  // wins.
  m_replies.emplace_back(path, reply);
}

// Returns a copy, so no lock is held while a slow or silent reply is being sent.
HttpReply TestHttpServer::ReplyFor(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  for (auto it = m_replies.rbegin(); it != m_replies.rend(); ++it)
    if (it->first == path) return it->second;
  HttpReply missing;
  missing.status = 404;
  missing.body = "no such path";
  return missing;
}

std::vector<HttpRequestSeen> TestHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_requests;
}

bool TestHttpServer::WaitForRequests(size_t count) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The count is a total since the server started, not since this call; if it is already reached,
  // the wait returns at once.
  return m_changed.wait_for(lock, kSafetyLimit, [&] { return m_requests.size() >= count; });
}

bool TestHttpServer::WaitForClientCloses(size_t count) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, kSafetyLimit, [&] { return m_clientCloses >= count; });
}

void TestHttpServer::Notify() { m_changed.notify_all(); }

bool TestHttpServer::Stopping() const {
  pollfd wake = {m_wake[0], POLLIN, 0};
  return poll(&wake, 1, 0) > 0;
}

void TestHttpServer::CountClientClose() {
  std::lock_guard<std::mutex> guard(m_mutex);
  ++m_clientCloses;
  Notify();
}

void TestHttpServer::AcceptLoop() {
  for (;;) {
    pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN)) return;
    const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    // Heads go out in several writes; without this each waits for the
    // client's delayed acknowledgement.
    const int noDelay = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::lock_guard<std::mutex> guard(m_mutex);
    // Listed before its thread starts, because Serve erases its own entry without checking that it
    // was found.
    m_connections.push_back(connection);
    m_threads.emplace_back([this, connection] { Serve(connection); });
  }
}

void TestHttpServer::Serve(int connection) {
  HttpRequestSeen seen;
  if (ReadHead(connection, &seen)) {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      // Recorded before the answer, so WaitForRequests also sees requests whose reply stays
      // silent.
      m_requests.push_back(seen);
    }
    Notify();
    Answer(connection, seen, ReplyFor(seen.path));
  } else if (!Stopping()) {
    CountClientClose();  // it left before its request was complete
  }
  std::lock_guard<std::mutex> guard(m_mutex);
  // Erased and closed under one lock, so the destructor cannot shut down a descriptor number that
  // has already been reused.
  m_connections.erase(std::find(m_connections.begin(), m_connections.end(), connection));
  close(connection);
}

bool TestHttpServer::ReadHead(int connection, HttpRequestSeen* seen) {
  std::string head;
  char chunk[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd waits[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN)) return false;
    const ssize_t got = recv(connection, chunk, sizeof chunk, 0);
    if (got <= 0 || head.size() > kMaxHeadBytes) return false;
    head.append(chunk, static_cast<size_t>(got));
  }
  const size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t firstBlank = line.find(' ');
  // With no blank at all, firstBlank + 1 wraps to 0 and this search fails too, so the check below
  // covers both. "GET /a HTTP/1.1" has blanks at 3 and 6, which gives the path "/a".
  const size_t secondBlank = line.find(' ', firstBlank + 1);
  if (firstBlank == std::string::npos || secondBlank == std::string::npos) return false;
  seen->method = line.substr(0, firstBlank);
  seen->path = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
  seen->version = line.substr(secondBlank + 1);
  seen->range = FieldValue(head, "Range");
  seen->agent = FieldValue(head, "User-Agent");
  return true;
}

void TestHttpServer::Answer(int connection, const HttpRequestSeen& seen, const HttpReply& reply) {
  if (reply.silentBeforeHeaders) {
    WaitWhileClientStays(connection);
    return;
  }
  int status = reply.status;
  size_t start = 0;
  std::string fields;
  unsigned long long from = 0;
  // Only the start is used: "bytes=2-5" on a body of 10 bytes is answered with "bytes 2-9/10" and
  // 8 bytes. Without a match, from stays 0.
  const bool ranged = reply.ranges && sscanf(seen.range.c_str(), "bytes=%llu-", &from) == 1;
  if (ranged && reply.endless) {
    status = 206;
    start = static_cast<size_t>(from);
    fields += "Content-Range: bytes " + std::to_string(from) + "-4294967294/*\r\n";
  } else if (ranged && from >= reply.body.size()) {
    status = 416;
    // Starting at the end leaves length 0, so a 416 carries no body. An empty body gets here even
    // for "bytes=0-".
    start = reply.body.size();
    fields += "Content-Range: bytes */" + std::to_string(reply.body.size()) + "\r\n";
  } else if (ranged) {
    status = 206;
    start = static_cast<size_t>(from);
    fields += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(reply.body.size() - 1) + "/" +
              std::to_string(reply.body.size()) + "\r\n";
  }
  // Can wrap for an endless reply with a range, where length is not used.
  const size_t length = reply.body.size() - start;
  if (reply.sendLength && !reply.endless)
    fields += "Content-Length: " + std::to_string(reply.claimedLength >= 0 ? static_cast<size_t>(reply.claimedLength) : length) + "\r\n";
  const std::string statusLine = "HTTP/1.1 " + std::to_string(status) + " " + ReasonOf(status) + "\r\n";
  if (!SendAll(connection, statusLine.data(), statusLine.size())) return;
  const std::string pad = std::string(1000, 'p');
  // Whole lines are sent until the total is reached: the first is 9 + 1000 + 2 = 1011 bytes, so
  // asking for 2000 sends two lines, 2022 bytes.
  for (size_t padded = 0, line = 0; padded < reply.headerPadBytes; ++line) {
    const std::string field = "X-Pad-" + std::to_string(line) + ": " + pad + "\r\n";
    if (!SendAll(connection, field.data(), field.size())) return;
    padded += field.size();
  }
  fields += "Connection: close\r\n" + reply.extraHeaders + "\r\n";
  if (!SendAll(connection, fields.data(), fields.size())) return;
  if (seen.method == "HEAD") return;
  if (reply.endless) {
    SendEndless(connection, from);
    if (!Stopping()) CountClientClose();
    return;
  }
  // kNever is the largest size_t and drops out of the minimum. With 10 bytes left and closeAfter
  // 4, the client is promised 10 and gets 4 before the close.
  const size_t sent = std::min({length, reply.closeAfter, reply.silentAfter});
  if (!SendAll(connection, reply.body.data() + start, sent)) return;
  if (reply.silentAfter != HttpReply::kNever) WaitWhileClientStays(connection);
}

bool TestHttpServer::SendAll(int connection, const char* data, size_t length) {
  while (length > 0) {
    // MSG_NOSIGNAL makes a vanished client an error here; SIGPIPE would end the whole test
    // process. A send may take only part of the data, hence the loop.
    const ssize_t sent = send(connection, data, length, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    length -= static_cast<size_t>(sent);
  }
  return true;
}

// Ends when the client goes away, or at shutdown.
void TestHttpServer::SendEndless(int connection, uint64_t from) {
  char chunk[16384];
  for (uint64_t offset = from;; offset += sizeof chunk) {
    for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = PatternByte(offset + i);
    if (!SendAll(connection, chunk, sizeof chunk)) return;
  }
}

void TestHttpServer::WaitWhileClientStays(int connection) {
  for (;;) {
    pollfd waits[2] = {{connection, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN)) return;
    char byte;
    // Whatever the client still sends is dropped; its close or an error ends the wait and is
    // counted.
    if (recv(connection, &byte, 1, 0) <= 0) break;
  }
  CountClientClose();
}

}  // namespace testing_support
