// The HTTP client calls against a loopback server: bodies with and without
// lengths, wrong lengths, silence, early closes, huge headers, endless
// bodies, statuses, positions, aborts from another thread, bad arguments.
#include <gtest/gtest.h>
#include <wininet.h>

#include <string>
#include <thread>
#include <vector>

#include "support/TestHttpServer.h"
#include "vocel/internet.h"

using testing_support::HttpReply;
using testing_support::TestHttpServer;

namespace {

// Reaching this limit means a hang: it bounds the session's receive wait and both waits of the
// abort test.
constexpr DWORD kLongWaitMs = 10000;

// Computes bytes from to from + length - 1 of the server's pattern one by one, so a slice deep
// inside an endless body can be checked without holding the body.
std::string Pattern(size_t from, size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = TestHttpServer::PatternByte(from + i);
  return bytes;
}

class HttpFixture : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp at once. gtest then skips the test body but still runs TearDown,
  // so the handles start as null and are closed only when set.
  void SetUp() override {
    ASSERT_TRUE(m_server.Listening());
    m_session = InternetOpenW(u"Test Agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, m_session) << GetLastError();
    SetTimeout(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, kLongWaitMs);
    m_connection = InternetConnectW(m_session, u"127.0.0.1", static_cast<INTERNET_PORT>(m_server.Port()), nullptr,
                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(nullptr, m_connection) << GetLastError();
  }

  void TearDown() override {
    // Children go before their parents: request, connection, session. A test that has closed its
    // request itself must set m_request to null, or it is closed a second time here.
    for (HINTERNET handle : {m_request, m_connection, m_session})
      if (handle != nullptr) InternetCloseHandle(handle);
  }

  // The ASSERT returns from this helper only. The calling test is marked as failed but runs on
  // with the old timeout.
  static void SetTimeout(HINTERNET handle, DWORD option, DWORD ms) {
    ASSERT_TRUE(InternetSetOptionW(handle, option, &ms, sizeof ms));
  }

  // Overwrites m_request without closing the former one, so a test that opens a second request
  // closes the first itself. A failed open leaves null, which TearDown skips.
  HINTERNET Open(const char16_t* path, const char16_t* verb = u"GET", const char16_t* version = u"HTTP/1.1") {
    m_request = HttpOpenRequestW(m_connection, verb, path, version, nullptr, nullptr, 0x84400000u, 0);
    return m_request;
  }

  void Serve(const std::string& path, const HttpReply& reply) { m_server.Serve(path, reply); }

  // The send is tried only when the open succeeded. On false, GetLastError tells of whichever of
  // the two calls failed.
  bool OpenAndSend(const char16_t* path) {
    return Open(path) != nullptr && HttpSendRequestW(m_request, nullptr, 0, nullptr, 0);
  }

  // The number flag asks for the header converted to a DWORD, hence the size of a DWORD and not of
  // a text buffer.
  bool QueryNumber(DWORD level, DWORD* value) {
    DWORD size = sizeof *value;
    return HttpQueryInfoW(m_request, level | HTTP_QUERY_FLAG_NUMBER, value, &size, nullptr) != FALSE;
  }

  std::u16string QueryText(DWORD level) {
    WCHAR text[256];
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(m_request, level, text, &size, nullptr)) return u"<none>";
    return std::u16string(text, size / sizeof(WCHAR));
  }

  // Reads in pieces until a read fails (*error: its code) or ends (0).
  std::string ReadToTheEnd(DWORD piece, DWORD* error) {
    std::string body;
    std::vector<char> buffer(piece);
    for (;;) {
      DWORD read = 0;
      if (!InternetReadFile(m_request, buffer.data(), piece, &read)) {
        *error = GetLastError();
        // What was gathered before the failure is still returned, so a test can check both the
        // bytes that arrived and the code.
        return body;
      }
      // Success with zero bytes is the end of the body. A short but non-empty read is not, so the
      // loop goes on after one.
      if (read == 0) {
        *error = 0;
        return body;
      }
      body.append(buffer.data(), read);
    }
  }

  // Makes a single call and does not loop, so a result shorter than count shows the end of the
  // body or a silence. A failed read marks the test as failed without stopping it.
  std::string Read(DWORD count) {
    std::string bytes(count, '\0');
    DWORD read = 0;
    EXPECT_TRUE(InternetReadFile(m_request, &bytes[0], count, &read)) << GetLastError();
    bytes.resize(read);
    return bytes;
  }

  TestHttpServer m_server;
  HINTERNET m_session = nullptr;
  HINTERNET m_connection = nullptr;
  // The request that the helpers above work on. It is null whenever TearDown has nothing to close.
  HINTERNET m_request = nullptr;
};

TEST_F(HttpFixture, FetchesTheBodyWholeInPiecesAndThenReadsNothing) {
  HttpReply reply;
  reply.body = TestHttpServer::PatternBody(100000);
  Serve("/music/a.wav", reply);
  ASSERT_TRUE(OpenAndSend(u"/music/a.wav")) << GetLastError();
  DWORD status = 0, length = 0;
  ASSERT_TRUE(QueryNumber(HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(200u, status);
  ASSERT_TRUE(QueryNumber(HTTP_QUERY_CONTENT_LENGTH, &length));
  EXPECT_EQ(100000u, length);
  EXPECT_EQ(u"100000", QueryText(HTTP_QUERY_CONTENT_LENGTH));
  EXPECT_EQ(u"OK", QueryText(HTTP_QUERY_STATUS_TEXT));

  // One call has to deliver all 7000 bytes, however the network splits them. The remaining 93000
  // then take 13 full pieces and one of 2000.
  EXPECT_EQ(reply.body.substr(0, 7000), Read(7000)) << "a read waits until its count is filled";
  // Starts at 1 so that the 0 checked below must have been written by the reader at a clean end.
  DWORD error = 1;
  EXPECT_EQ(reply.body.substr(7000), ReadToTheEnd(7000, &error));
  EXPECT_EQ(0u, error);
  EXPECT_EQ("", Read(10)) << "the end stays the end";

  const std::vector<testing_support::HttpRequestSeen> seen = m_server.Requests();
  // The queries and all the reads were served by one request, and it asked for no range.
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("GET", seen[0].method);
  EXPECT_EQ("HTTP/1.1", seen[0].version);
  EXPECT_EQ("Test Agent", seen[0].agent);
  EXPECT_EQ("", seen[0].range);
}

struct ResponseCase {
  const char* name;
  HttpReply reply;
  DWORD status;
  // Whether a Content-Length can be queried at all; the claimed number may still be wrong.
  bool hasLength;
  size_t bodyBytes;   // what reading delivers
  DWORD errorAfter;   // of the read after the body; 0: it ends cleanly
};

// gtest finds this through the namespace of ResponseCase, so it must stay beside the struct.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const ResponseCase& c, std::ostream* out) { *out << c.name; }

// The plain reply of the tables. The helpers below each take a reply by value and return it with
// one thing changed, so they nest: ClosingAfter(WithoutLength(Reply(200, 3000)), 1500).
HttpReply Reply(int status, size_t bodyBytes) {
  HttpReply reply;
  reply.status = status;
  reply.body = TestHttpServer::PatternBody(bodyBytes);
  return reply;
}

HttpReply WithoutLength(HttpReply reply) {
  reply.sendLength = false;
  return reply;
}

// Changes only the length that is announced; the body sent stays as it is.
HttpReply Claiming(HttpReply reply, long long length) {
  reply.claimedLength = length;
  return reply;
}

// The count is of body bytes: closing after 1500 of 3000 still lets the headers and the first half
// through.
HttpReply ClosingAfter(HttpReply reply, size_t bytes) {
  reply.closeAfter = bytes;
  return reply;
}

// The lines are given raw, so each needs its own \r\n at the end, as the callers below write it.
HttpReply WithHeaders(HttpReply reply, const char* lines) {
  reply.extraHeaders = lines;
  return reply;
}

class HttpResponses : public HttpFixture, public ::testing::WithParamInterface<ResponseCase> {};

TEST_P(HttpResponses, SendSucceedsAndTheBodyEndsAsTheServerEndedIt) {
  const ResponseCase& c = GetParam();
  Serve("/r", c.reply);
  ASSERT_TRUE(OpenAndSend(u"/r")) << GetLastError();
  DWORD status = 0, length = 0;
  ASSERT_TRUE(QueryNumber(HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(c.status, status);
  EXPECT_EQ(c.hasLength, QueryNumber(HTTP_QUERY_CONTENT_LENGTH, &length));
  // This reads the code left by the query one line up, so no other WinINet call may come between
  // them.
  if (!c.hasLength) EXPECT_EQ(static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND), GetLastError());
  DWORD error = 1;
  // The expected bytes are always a prefix of the served body, also when the client stops early or
  // the server does.
  EXPECT_EQ(c.reply.body.substr(0, c.bodyBytes), ReadToTheEnd(1024, &error));
  EXPECT_EQ(c.errorAfter, error);
  EXPECT_EQ(1u, m_server.Requests().size()) << "nothing is followed or retried";
}

// An announced length decides what a close means. With 5000 announced and 3000 sent, or 3000
// announced and 1500 sent, the read after the last byte reports a reset. Without a length the
// close is the normal end, so the same 1500 bytes end with 0. With 1000 announced out of 3000,
// reading stops cleanly at 1000.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HttpResponses,
    ::testing::Values(
        ResponseCase{"NoLength", WithoutLength(Reply(200, 50000)), 200, false, 50000, 0},
        ResponseCase{"LengthLongerThanTheBody", Claiming(Reply(200, 3000), 5000), 200, true, 3000,
                     ERROR_INTERNET_CONNECTION_RESET},
        ResponseCase{"LengthShorterThanTheBody", Claiming(Reply(200, 3000), 1000), 200, true, 1000, 0},
        ResponseCase{"ClosedMidBody", ClosingAfter(Reply(200, 3000), 1500), 200, true, 1500,
                     ERROR_INTERNET_CONNECTION_RESET},
        ResponseCase{"ClosedMidBodyWithoutLength", ClosingAfter(WithoutLength(Reply(200, 3000)), 1500), 200, false,
                     1500, 0},
        ResponseCase{"NotFound", Reply(404, 40), 404, true, 40, 0},
        ResponseCase{"ServerError", Reply(500, 0), 500, true, 0, 0},
        ResponseCase{"RedirectNotFollowed", WithHeaders(Reply(302, 0), "Location: /elsewhere\r\n"), 302, true, 0,
                     0}),
    [](const ::testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

TEST_F(HttpFixture, ARedirectNamesItsTargetInTheLocationQuery) {
  Serve("/old", WithHeaders(Reply(301, 0), "Location: http://127.0.0.1/new\r\n"));
  ASSERT_TRUE(OpenAndSend(u"/old"));
  EXPECT_EQ(u"http://127.0.0.1/new", QueryText(HTTP_QUERY_LOCATION));
  // The reply carries no content type, so this query fails and leaves the code checked on the next
  // line.
  EXPECT_EQ(u"<none>", QueryText(HTTP_QUERY_CONTENT_TYPE));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND), GetLastError());
}

TEST_F(HttpFixture, TenMegabytesOfHeadersFailTheSend) {
  HttpReply reply = Reply(200, 10);
  reply.headerPadBytes = 10 * 1024 * 1024;
  Serve("/fat", reply);
  ASSERT_NE(nullptr, Open(u"/fat"));
  // The send itself reads the response headers, so oversized ones make this call fail and not a
  // later query.
  EXPECT_FALSE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HTTP_INVALID_SERVER_RESPONSE), GetLastError());
  DWORD read = 0;
  char byte;
  // After a failed send the request is in the same state as one never sent, so the read is refused
  // for its state and does not wait for data.
  EXPECT_FALSE(InternetReadFile(m_request, &byte, 1, &read));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE), GetLastError());
}

TEST_F(HttpFixture, SilenceBeforeTheHeadersTimesTheSendOutWithTheSessionsTimeOut) {
  HttpReply reply;
  reply.silentBeforeHeaders = true;
  Serve("/mute", reply);
  // The connection already exists at this point, so this also shows that a session value changed
  // later still reaches requests opened afterwards.
  SetTimeout(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, 200);  // the request takes it from there
  ASSERT_NE(nullptr, Open(u"/mute"));
  const DWORD start = GetTickCount();
  EXPECT_FALSE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_TIMEOUT), GetLastError());
  // GetTickCount moves in steps of 10 to 16 ms, so the bound lies below the 200 ms that were set.
  // The unsigned difference stays right when the counter wraps.
  EXPECT_GE(GetTickCount() - start, 150u);
}

TEST_F(HttpFixture, SilenceInTheBodyGivesWhatArrivedThenTimesOutAgainAndAgain) {
  HttpReply reply = Reply(200, 2000);
  reply.silentAfter = 500;
  Serve("/stall", reply);
  ASSERT_TRUE(OpenAndSend(u"/stall"));
  // Set after the send, so it must take effect on a request that is already under way.
  SetTimeout(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, 200);
  // The read asks for 2000, gets 500 and then silence. Bytes that arrived before the timeout are
  // handed over as a success; only a read that got nothing fails.
  EXPECT_EQ(reply.body.substr(0, 500), Read(2000));
  // The second round shows that a timeout does not end the request: the next read waits its full
  // time again and reports the same code.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Starts at 1 so that the 0 checked below proves the failing call wrote the count.
    DWORD read = 1;
    char buffer[100];
    const DWORD start = GetTickCount();
    EXPECT_FALSE(InternetReadFile(m_request, buffer, sizeof buffer, &read));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_TIMEOUT), GetLastError());
    EXPECT_EQ(0u, read);
    EXPECT_GE(GetTickCount() - start, 150u);
  }
}

TEST_F(HttpFixture, ARefusedConnectionFailsTheSend) {
  INTERNET_PORT closedPort;
  {
    // Lives only for this block. Its port was free to bind and has no listener any more when the
    // send below tries it.
    TestHttpServer gone;
    closedPort = static_cast<INTERNET_PORT>(gone.Port());
  }
  HINTERNET connection =
      InternetConnectW(m_session, u"127.0.0.1", closedPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  // Opening the connection and the request handle touches no network, so both succeed and the
  // refusal shows up in the send.
  ASSERT_NE(nullptr, connection);
  HINTERNET request = HttpOpenRequestW(connection, u"GET", u"/", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(nullptr, request);
  EXPECT_FALSE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT), GetLastError());
  // These handles are local and unknown to TearDown, so they are closed here, the request before
  // its connection.
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
}

TEST_F(HttpFixture, AnEndlessBodyReadsOnUntilTheRequestIsClosed) {
  HttpReply reply;
  reply.endless = true;
  Serve("/radio", reply);
  ASSERT_TRUE(OpenAndSend(u"/radio"));
  DWORD length = 0;
  EXPECT_FALSE(QueryNumber(HTTP_QUERY_CONTENT_LENGTH, &length));
  constexpr DWORD kPiece = 65536;
  // 48 reads of 64 KB make up the 3 MB. Each is compared with the pattern at its own offset, so a
  // lost or repeated byte is noticed in the piece where it happens.
  for (size_t offset = 0; offset < 3 * 1024 * 1024; offset += kPiece)
    ASSERT_EQ(Pattern(offset, kPiece), Read(kPiece)) << "at " << offset;
  ASSERT_TRUE(InternetCloseHandle(m_request));
  m_request = nullptr;
  // The server would go on sending for good, so closing the handle has to drop the connection and
  // not wait for the body to end.
  EXPECT_TRUE(m_server.WaitForClientCloses(1));
}

TEST_F(HttpFixture, PathsAreEscapedAndTheVerbAndVersionAsAsked) {
  Serve("/a%20b/%C3%A9.wav?q=1", Reply(200, 5));
  // The path comes without its leading slash and the client adds one. The space becomes %20 and
  // U+00E9 becomes its two UTF-8 bytes C3 A9, while the query part passes unchanged.
  ASSERT_NE(nullptr, Open(u"a b/\u00e9.wav?q=1", u"HEAD", u"HTTP/1.0"));
  ASSERT_TRUE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0)) << GetLastError();
  DWORD status = 0;
  ASSERT_TRUE(QueryNumber(HTTP_QUERY_STATUS_CODE, &status));
  EXPECT_EQ(200u, status);
  // The served reply has 5 body bytes, yet the read succeeds with none and does not wait for them.
  EXPECT_EQ("", Read(5)) << "a HEAD has no body";
  const std::vector<testing_support::HttpRequestSeen> seen = m_server.Requests();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("HEAD", seen[0].method);
  EXPECT_EQ("/a%20b/%C3%A9.wav?q=1", seen[0].path);
  EXPECT_EQ("HTTP/1.0", seen[0].version);
}

// ---- Positions -------------------------------------------------------------------

class HttpPositions : public HttpFixture, public ::testing::WithParamInterface<bool> {};

// Runs once against a server that honours Range and once against one that ignores it. The bytes
// read must be the same, so with the second server the client has to reach the position by itself.
TEST_P(HttpPositions, ReadsContinueFromEveryNewPosition) {
  const bool ranges = GetParam();
  HttpReply reply = Reply(200, 300000);
  reply.ranges = ranges;
  Serve("/long", reply);
  ASSERT_TRUE(OpenAndSend(u"/long"));
  EXPECT_EQ(reply.body.substr(0, 1000), Read(1000));
  // The 1000 bytes just read count towards the position: 1000 + 10 = 1010.
  EXPECT_EQ(1010u, InternetSetFilePointer(m_request, 10, nullptr, FILE_CURRENT, 0));
  EXPECT_EQ(reply.body.substr(1010, 100), Read(100));
  EXPECT_EQ(200000u, InternetSetFilePointer(m_request, 200000, nullptr, FILE_BEGIN, 0));
  // Moving by 0 from the current position only reports it. Here it shows that the jump counts
  // before any byte is read there.
  EXPECT_EQ(200000u, InternetSetFilePointer(m_request, 0, nullptr, FILE_CURRENT, 0));
  EXPECT_EQ(reply.body.substr(200000, 5000), Read(5000));
  EXPECT_EQ(205000u, InternetSetFilePointer(m_request, 0, nullptr, FILE_CURRENT, 0));
  // Counted from the announced length: 300000 - 100 = 299900. The next read asks for 1000 and gets
  // the 100 that are left.
  EXPECT_EQ(299900u, InternetSetFilePointer(m_request, -100, nullptr, FILE_END, 0));
  EXPECT_EQ(reply.body.substr(299900), Read(1000));
  EXPECT_EQ("", Read(1000));
  EXPECT_EQ(10u, InternetSetFilePointer(m_request, 10, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ(reply.body.substr(10, 10), Read(10));

  // Taken after all the earlier reads, so that the seek past the end can be shown to add no
  // request of its own.
  const size_t requests = m_server.Requests().size();
  EXPECT_EQ(400000u, InternetSetFilePointer(m_request, 400000, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ("", Read(10)) << "past the known length";
  EXPECT_EQ(requests, m_server.Requests().size()) << "which needs no request";

  const std::vector<testing_support::HttpRequestSeen> seen = m_server.Requests();
  ASSERT_LE(4u, seen.size());
  // The jumps to 200000, 299900 and 10 each made a request. They are counted from the back, since
  // the short step to 1010 may or may not have made one of its own.
  EXPECT_EQ("bytes=200000-", seen[seen.size() - 3].range);
  EXPECT_EQ("bytes=299900-", seen[seen.size() - 2].range);
  EXPECT_EQ("bytes=10-", seen[seen.size() - 1].range);
}

INSTANTIATE_TEST_SUITE_P(Server, HttpPositions, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // gtest builds the test's name from this, so it must be unique and made
                           // of letters, digits or underscores.
                           return std::string(info.param ? "HonoursRanges" : "IgnoresRanges");
                         });

TEST_F(HttpFixture, PositionsInABodyWithoutLength) {
  HttpReply endless;
  endless.endless = true;
  endless.ranges = true;
  Serve("/radio", endless);
  HttpReply unsized = WithoutLength(Reply(200, 1000));
  unsized.ranges = true;
  Serve("/unsized", unsized);

  ASSERT_TRUE(OpenAndSend(u"/radio"));
  // With no length known there is nothing to check the position against, so a far one is accepted.
  EXPECT_EQ(5000000u, InternetSetFilePointer(m_request, 5000000, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ(Pattern(5000000, 4096), Read(4096));
  EXPECT_EQ(INVALID_SET_FILE_POINTER, InternetSetFilePointer(m_request, 0, nullptr, FILE_END, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INVALID_OPERATION), GetLastError()) << "the end is not known";
  // The next OpenAndSend overwrites m_request, so this one has to be closed first.
  InternetCloseHandle(m_request);

  ASSERT_TRUE(OpenAndSend(u"/unsized"));
  // Only 1000 bytes exist, but the client cannot know that yet. The seek succeeds, and the read
  // then finds the end.
  EXPECT_EQ(5000u, InternetSetFilePointer(m_request, 5000, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ("", Read(10)) << "the server's 416 is the end";
  // Having met the end does not finish the request: going back to 0 gives the body again.
  EXPECT_EQ(0u, InternetSetFilePointer(m_request, 0, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ(unsized.body.substr(0, 10), Read(10));
}

TEST_F(HttpFixture, BadPositionsFailAndLeaveThePosition) {
  Serve("/p", Reply(200, 100));
  ASSERT_NE(nullptr, Open(u"/p"));
  EXPECT_EQ(INVALID_SET_FILE_POINTER, InternetSetFilePointer(m_request, 0, nullptr, FILE_BEGIN, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE), GetLastError()) << "not sent yet";
  ASSERT_TRUE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0));
  // Each row breaks one rule on a body of 100 bytes. -101 from the end would land on -1, and
  // method 3 is one above FILE_END. The row with a high part passes a pointer to 0, so it is the
  // pointer itself that is refused.
  struct {
    LONG distance;
    DWORD method;
    bool withHigh;
    DWORD error;
  } const cases[] = {
      {-1, FILE_BEGIN, false, ERROR_NEGATIVE_SEEK},
      {-101, FILE_END, false, ERROR_NEGATIVE_SEEK},
      {0, 3, false, ERROR_INVALID_PARAMETER},
      {0, FILE_BEGIN, true, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    LONG high = 0;
    EXPECT_EQ(INVALID_SET_FILE_POINTER,
              InternetSetFilePointer(m_request, c.distance, c.withHigh ? &high : nullptr, c.method, 0));
    EXPECT_EQ(c.error, GetLastError()) << c.distance << " from " << c.method;
  }
  // Reading the whole body from byte 0 proves that none of the refused calls moved the position.
  EXPECT_EQ(Reply(200, 100).body.substr(0, 100), Read(100));
}

// ---- Closing under a blocked call --------------------------------------------------------

class HttpAborts : public HttpFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpAborts, ClosingTheRequestEndsTheBlockedCallAtOnce) {
  const bool blockInSend = GetParam();
  HttpReply reply = Reply(200, 1000);
  // Chooses where the client gets stuck: silence before the headers holds the send. Otherwise the
  // headers arrive and silentAfter, at 0 body bytes, holds the first read.
  reply.silentBeforeHeaders = blockInSend;
  reply.silentAfter = 0;
  Serve("/mute", reply);
  // With no timeout only the close can end the blocked call, so a pass cannot come from a wait
  // running out.
  SetTimeout(m_session, INTERNET_OPTION_RECEIVE_TIMEOUT, INFINITE);
  ASSERT_NE(nullptr, Open(u"/mute"));
  if (!blockInSend) ASSERT_TRUE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0));

  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread caller([&] {
    char buffer[100];
    DWORD read = 0;
    result = blockInSend ? HttpSendRequestW(m_request, nullptr, 0, nullptr, 0)
                         : InternetReadFile(m_request, buffer, sizeof buffer, &read);
    // The last error belongs to the thread that made the call, so it is copied here before the
    // event is set.
    error = GetLastError();
    SetEvent(done);
  });
  ASSERT_TRUE(m_server.WaitForRequests(1));
  // The request reaching the server is not enough: the close must find the call already blocked,
  // or another code could come back.
  ASSERT_TRUE(device::WaitForBlockedHttpCalls(1, kLongWaitMs));
  ASSERT_TRUE(InternetCloseHandle(m_request));
  // The event gives a wait with a limit, which join does not have.
  const bool ended = WaitForSingleObject(done, kLongWaitMs) == WAIT_OBJECT_0;
  // Leaving the test with a joinable thread would terminate the whole program, so the thread is
  // let go before the ASSERT returns.
  if (!ended) caller.detach();
  ASSERT_TRUE(ended) << "the blocked call did not end";
  caller.join();
  // The thread reads m_request itself, so it is cleared only after the join.
  m_request = nullptr;
  CloseHandle(done);
  EXPECT_FALSE(result);
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED), error);
  EXPECT_TRUE(m_server.WaitForClientCloses(1)) << "the connection went with it";
}

INSTANTIATE_TEST_SUITE_P(Calls, HttpAborts, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Send" : "Read");
                         });

// ---- Bad arguments -------------------------------------------------------------------

TEST_F(HttpFixture, ServerNamesThatCannotBeHostsAreRefused) {
  for (const char16_t* name : {u"", u"two words", u"a/b", u"h\r\nX-Injected: 1", u"[::g]", u"h@x"}) {
    // Clears the code of the round before, so the one checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(nullptr, InternetConnectW(m_session, name, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_NAME_NOT_RESOLVED), GetLastError());
  }
  // A well-formed IPv6 address in brackets passes, unlike "[::g]", whose g is no hex digit.
  // Nothing is contacted, so no server is needed on port 80.
  HINTERNET v6 = InternetConnectW(m_session, u"[::1]", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  EXPECT_NE(nullptr, v6);
  InternetCloseHandle(v6);
}

TEST_F(HttpFixture, RequestsAskingWhatTheClientCannotDoAreRefused) {
  // Each row has one bad field: a line break in the path, which would start a header line of its
  // own, a verb or a version. The version is null where it is not the point.
  struct {
    const char16_t* verb;
    const char16_t* path;
    const char16_t* version;
    DWORD error;
  } const cases[] = {
      {u"GET", u"/a\r\nX-Injected: 1", nullptr, ERROR_INTERNET_INVALID_URL},
      {u"POST", u"/a", nullptr, ERROR_INVALID_PARAMETER},
      {u"GET", u"/a", u"HTTP/2", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nullptr, HttpOpenRequestW(m_connection, c.verb, c.path, c.version, nullptr, nullptr, 0, 0));
    EXPECT_EQ(c.error, GetLastError());
  }
  ASSERT_NE(nullptr, Open(u"/a"));
  // 12 is the length of the text with its line end. Extra headers are refused with an error and
  // not dropped silently.
  EXPECT_FALSE(HttpSendRequestW(m_request, u"X-Extra: 1\r\n", 12, nullptr, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED), GetLastError());
}

TEST_F(HttpFixture, HandlesOfTheWrongKindOrStateAreRefused) {
  Serve("/a", Reply(200, 10));
  DWORD read = 0, value = 0, size = sizeof value;
  char buffer[10];
  // A connection where a session is expected, and next a session where a request is expected: both
  // fail by the handle's type.
  EXPECT_EQ(nullptr, InternetConnectW(m_connection, u"h", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE), GetLastError());
  EXPECT_FALSE(InternetReadFile(m_session, buffer, 10, &read));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE), GetLastError());
  ASSERT_NE(nullptr, Open(u"/a"));
  // The type is right this time but nothing has been sent, so the code is the one for state. The
  // same calls are valid after the send below.
  EXPECT_FALSE(InternetReadFile(m_request, buffer, 10, &read));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE), GetLastError());
  EXPECT_FALSE(HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE), GetLastError());
  ASSERT_TRUE(HttpSendRequestW(m_request, nullptr, 0, nullptr, 0));

  // Room for "OK" without its terminator. The failed query reports the 6 bytes it needs,
  // terminator included, while a successful one counts the text alone.
  WCHAR small[2];
  size = sizeof small;
  EXPECT_FALSE(HttpQueryInfoW(m_request, HTTP_QUERY_STATUS_TEXT, small, &size, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(3 * sizeof(WCHAR), size) << "\"OK\" and its terminator";
  // The failed query above changed size, so it is set anew for the next call.
  size = sizeof value;
  EXPECT_FALSE(HttpQueryInfoW(m_request, 9999, &value, &size, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_HTTP_INVALID_QUERY_REQUEST), GetLastError());
  EXPECT_FALSE(InternetSetOptionW(m_request, 9999, &value, sizeof value));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION), GetLastError());
  // The timeout is a DWORD of 4 bytes, so a length of 2 is refused.
  EXPECT_FALSE(InternetSetOptionW(m_request, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, 2));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH), GetLastError());

  ASSERT_TRUE(InternetCloseHandle(m_request));
  // The old handle value is now unknown as a whole, so the code is no longer the one for a wrong
  // state.
  EXPECT_FALSE(InternetReadFile(m_request, buffer, 10, &read));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_FALSE(InternetCloseHandle(m_request));
  m_request = nullptr;
}

}  // namespace
