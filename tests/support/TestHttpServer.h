// A small HTTP/1.1 server on the loopback interface for the HTTP client's
// tests, run on threads of the test process. Each path answers as a table
// row says: a normal body, a wrong or missing length, silence, an early
// close, huge headers, an endless body, any status. Every connection serves
// one request and closes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct HttpReply {
  static constexpr size_t kNever = static_cast<size_t>(-1);

  int status = 200;
  std::string body;
  bool sendLength = true;      // a Content-Length field
  long long claimedLength = -1;  // sent instead of the body's length when >= 0
  bool ranges = false;         // "Range: bytes=N-" gets 206 (416 past the end)
  bool silentBeforeHeaders = false;
  size_t silentAfter = kNever;  // body bytes sent before going silent
  size_t closeAfter = kNever;   // body bytes sent before closing
  size_t headerPadBytes = 0;    // filler header lines of about this many bytes
  bool endless = false;         // PatternByte bytes until the client leaves
  std::string extraHeaders;     // whole lines, each ending in "\r\n"
};

// What one request asked.
struct HttpRequestSeen {
  std::string method;
  std::string path;
  std::string version;
  std::string range;  // the Range field's value, empty when none
  std::string agent;
};

class TestHttpServer {
 public:
  // Listens on 127.0.0.1 at a port of its own.
  TestHttpServer();
  // Ends every connection (silent ones too) and waits for its threads.
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool Listening() const { return m_listener >= 0; }
  int Port() const { return m_port; }
  // "http://127.0.0.1:<port><path>"
  std::u16string Url(const std::string& path) const;

  // Paths without a reply get 404.
  void Serve(const std::string& path, const HttpReply& reply);

  std::vector<HttpRequestSeen> Requests();
  // Waits (up to a long safety limit) until count requests arrived, or until
  // the client had closed count connections before the server did.
  bool WaitForRequests(size_t count);
  bool WaitForClientCloses(size_t count);

  // The byte at offset of every endless body (and of PatternBody).
  static char PatternByte(uint64_t offset) { return static_cast<char>((offset * 7 + offset / 251) & 0xFF); }
  static std::string PatternBody(size_t length);

 private:
  void AcceptLoop();
  void Serve(int connection);
  bool ReadHead(int connection, HttpRequestSeen* seen);
  void Answer(int connection, const HttpRequestSeen& seen, const HttpReply& reply);
  bool SendAll(int connection, const char* data, size_t length);
  void SendEndless(int connection, uint64_t from);
  void WaitWhileClientStays(int connection);
  HttpReply ReplyFor(const std::string& path);
  void Notify();
  bool Stopping() const;
  void CountClientClose();

  int m_listener = -1;
  int m_port = 0;
  int m_wake[2] = {-1, -1};  // written once at shutdown; every wait polls it

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<std::string, HttpReply>> m_replies;
  std::vector<HttpRequestSeen> m_requests;
  std::vector<int> m_connections;
  size_t m_clientCloses = 0;
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

}  // namespace testing_support
