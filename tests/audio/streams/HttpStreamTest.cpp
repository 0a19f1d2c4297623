// The HTTP client and stream against a loopback server: ports, statuses,
// the limits of addresses, time-outs of a silent server (the send thread is
// aborted and joined), the end of a body without length, positions, and the
// factories that wrap the stream for playback.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "audio/streams/HttpClient.h"
#include "audio/streams/HttpStream.h"
#include "audio/streams/ReadAheadStream.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/Allocator.h"
#include "support/TestHttpServer.h"
#include "vocel/internet.h"
#include "windows.h"

using testing_support::HttpReply;
using testing_support::TestHttpServer;

namespace {

// A server's silence is waited for kShortTimeoutMs. Connecting and sending
// get kLongTimeoutMs: on a loaded machine (sanitizer builds beside parallel
// compiles) an open on the loopback can take over a second.
constexpr DWORD kShortTimeoutMs = 1000;
constexpr DWORD kLongTimeoutMs = 10000;

HttpReply Body(size_t bytes) {
  HttpReply reply;
  reply.body = TestHttpServer::PatternBody(bytes);
  return reply;
}

// Reads until a Read answers 0, so it needs no length from the server. The piece is both the
// buffer's size and the most that one call asks for.
std::string ReadAll(Stream* stream, DWORD piece) {
  std::string bytes;
  std::vector<char> buffer(piece);
  while (DWORD read = stream->Read(buffer.data(), piece)) bytes.append(buffer.data(), read);
  return bytes;
}

// Makes a single Read call and cuts the string to the count answered. A short read therefore shows
// as a shorter string, and one comparison with the expected text checks the count and the bytes
// together.
std::string ReadSome(Stream* stream, DWORD count) {
  std::string bytes(count, '\0');
  bytes.resize(stream->Read(&bytes[0], count));
  return bytes;
}

class HttpStreamFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Listening());
    ASSERT_TRUE(CreateAllocator());
  }

  // Runs after a failed test or SetUp too, hence the null check. A test that releases m_stream
  // itself has to open another stream into it or set it to null, or it would be released twice
  // here.
  void TearDown() override {
    if (m_stream != nullptr) m_stream->Release();
  }

  // The reply is registered before the address is handed out, so a test can open the result at
  // once.
  std::u16string Serve(const std::string& path, const HttpReply& reply) {
    m_server.Serve(path, reply);
    return m_server.Url(path);
  }

  TestHttpServer m_server;
  Stream* m_stream = nullptr;
};

// ---- HttpClient ------------------------------------------------------------------

TEST_F(HttpStreamFixture, ClientFetchesFromThePortOfTheAddressOrTheOneGiven) {
  const HttpReply reply = Body(5000);
  const std::u16string url = Serve("/a.wav", reply);
  HttpClient client(kLongTimeoutMs);
  // INTERNET_INVALID_PORT_NUMBER is 0 and means that no port is given, so the one in the address
  // counts. The tests further down pass a plain 0 for the same purpose.
  ASSERT_TRUE(client.Connect(url.c_str(), INTERNET_INVALID_PORT_NUMBER, nullptr, nullptr));
  EXPECT_EQ(std::u16string(u"/a.wav"), client.UrlPath());
  ASSERT_TRUE(client.Request(client.UrlPath()));
  EXPECT_EQ(5000u, client.ContentLength());
  std::string body(5000, '\0');
  DWORD read = 0;
  ASSERT_TRUE(client.Read(&body[0], 5000, &read));
  EXPECT_EQ(5000u, read);
  EXPECT_EQ(reply.body, body);

  // The port argument wins over the address (which names none here: 80).
  ASSERT_TRUE(client.Connect(u"http://127.0.0.1/a.wav", static_cast<INTERNET_PORT>(m_server.Port()), nullptr,
                             nullptr));
  ASSERT_TRUE(client.Request(client.UrlPath()));
  // Both GETs reached the same server, the first by the port in the address and the second by the
  // port argument. The second Connect was made on the same client without a CloseAll in between.
  EXPECT_EQ(2u, m_server.Requests().size());
  EXPECT_EQ("Tarvo HTTP Agent", m_server.Requests()[0].agent);
  client.CloseAll();
  EXPECT_EQ(nullptr, client.RequestHandle());
  EXPECT_EQ(HttpClient::kNoContentLength, client.ContentLength());
}

struct StatusCase {
  const char* name;
  int status;
  bool sendLength;
  BOOL requested;
  DWORD contentLength;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class HttpClientStatuses : public HttpStreamFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpClientStatuses, OnlyA200OpensTheBody) {
  const StatusCase& c = GetParam();
  HttpReply reply = Body(100);
  reply.status = c.status;
  reply.sendLength = c.sendLength;
  // The target goes out with each status. A client that followed the 301 or 302 would ask for
  // /elsewhere and leave a second entry in the request log, where exactly one is expected.
  reply.extraHeaders = "Location: /elsewhere\r\n";
  const std::u16string url = Serve("/s", reply);
  HttpClient client(kLongTimeoutMs);
  ASSERT_TRUE(client.Connect(url.c_str(), INTERNET_INVALID_PORT_NUMBER, nullptr, nullptr));
  EXPECT_EQ(c.requested, client.Request(client.UrlPath()));
  EXPECT_EQ(c.requested, client.RequestHandle() != nullptr);
  EXPECT_EQ(c.contentLength, client.ContentLength());
  EXPECT_EQ(1u, m_server.Requests().size()) << "redirects are not followed";
}

// The refused statuses expect a content length of 0, although the server announces the 100 bytes
// of its body in those cases as well. Only a 200 passes the server's length on.
INSTANTIATE_TEST_SUITE_P(
    Client, HttpClientStatuses,
    ::testing::Values(StatusCase{"Ok", 200, true, TRUE, 100},
                      StatusCase{"OkWithoutLength", 200, false, TRUE, HttpClient::kUnknownContentLength},
                      StatusCase{"NotFound", 404, true, FALSE, 0}, StatusCase{"ServerError", 500, true, FALSE, 0},
                      StatusCase{"Found", 302, true, FALSE, 0}, StatusCase{"MovedPermanently", 301, true, FALSE, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpStreamFixture, ClientTakesHostsAndPathsUpToTheirLimits) {
  HttpClient client(kLongTimeoutMs);
  // The limit of the host is tested on both sides: 63 characters pass, and the one more added
  // below makes 64 and is refused.
  const std::u16string host63(63, u'h');
  EXPECT_TRUE(client.Connect((u"http://" + host63 + u"/a").c_str(), 0, nullptr, nullptr)) << "nothing resolved yet";
  EXPECT_FALSE(client.Connect((u"http://" + host63 + u"h/a").c_str(), 0, nullptr, nullptr));

  // The slash and 126 letters make a path of 127 characters, the longest accepted. The p added to
  // the address further down makes it 128.
  const std::string path127 = "/" + std::string(126, 'p');
  const std::u16string url = Serve(path127, Body(10));
  ASSERT_TRUE(client.Connect(url.c_str(), 0, nullptr, nullptr));
  EXPECT_TRUE(client.Request(client.UrlPath()));
  // The refused Connect also gives up the connection that worked just before, which is why the
  // Request after it has to fail.
  EXPECT_FALSE(client.Connect((url + u"p").c_str(), 0, nullptr, nullptr));
  EXPECT_FALSE(client.Request(client.UrlPath())) << "no connection is left";
  EXPECT_FALSE(client.Connect(u"https://127.0.0.1/a", 0, nullptr, nullptr)) << "HTTP only";
}

TEST_F(HttpStreamFixture, ClientGivesUpOnASilentServerAfterTheTimeOutAndEndsTheSend) {
  HttpReply reply;
  reply.silentBeforeHeaders = true;
  const std::u16string url = Serve("/mute", reply);
  HttpClient client(300);
  ASSERT_TRUE(client.Connect(url.c_str(), 0, nullptr, nullptr));
  const DWORD start = GetTickCount();
  EXPECT_FALSE(client.Request(client.UrlPath()));
  const DWORD elapsed = GetTickCount() - start;
  // The lower bound leaves 50 ms below the time-out of 300 for the coarse steps of the tick count.
  // The upper bound only has to show that the wait ended by itself, with room for a slow machine.
  EXPECT_GE(elapsed, 250u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_EQ(nullptr, client.RequestHandle());
  // The client object still exists here, so the close that the server sees comes from the failed
  // Request and not from the client's destructor.
  EXPECT_TRUE(m_server.WaitForClientCloses(1)) << "the send was aborted, not left running";
}

TEST_F(HttpStreamFixture, ClientReadGivesWhatArrivedThenFailsAfterOneRetry) {
  HttpReply reply = Body(1000);
  // The server still announces 1000 bytes but sends 100 and then keeps the connection open, so the
  // client meets silence and not the end of the body.
  reply.silentAfter = 100;
  const std::u16string url = Serve("/stall", reply);
  HttpClient client(kLongTimeoutMs, kShortTimeoutMs);
  ASSERT_TRUE(client.Connect(url.c_str(), 0, nullptr, nullptr));
  ASSERT_TRUE(client.Request(client.UrlPath()));
  std::string buffer(1000, '\0');
  DWORD read = 0;
  ASSERT_TRUE(client.Read(&buffer[0], 1000, &read));
  // Cutting the buffer to read checks the count as well: anything but 100 bytes gives a string of
  // another length. The short read still counts as a success.
  EXPECT_EQ(reply.body.substr(0, 100), buffer.substr(0, read));
  const DWORD start = GetTickCount();
  EXPECT_FALSE(client.Read(&buffer[0], 1000, &read));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INTERNET_TIMEOUT), GetLastError());
  // Two waits of 1000 ms less 50 ms for the tick count's steps: at least 1950 ms have to pass. A
  // single try would end after about 1000.
  EXPECT_GE(GetTickCount() - start, 2 * kShortTimeoutMs - 50) << "the read is tried twice";
}

// ---- HttpStream --------------------------------------------------------------------

TEST_F(HttpStreamFixture, StreamReadsTheBodyAndEndsAtItsLength) {
  const HttpReply reply = Body(70000);
  ASSERT_EQ(0, OpenHttpStream(&m_stream, Serve("/a.wav", reply).c_str(), kLongTimeoutMs));
  EXPECT_NE(nullptr, m_stream->GetHandle());
  EXPECT_EQ(70000u, m_stream->GetSize());
  EXPECT_FALSE(m_stream->IsEof());
  EXPECT_EQ(reply.body.substr(0, 69000), ReadSome(m_stream, 69000));
  EXPECT_EQ(69000u, m_stream->Tell());
  EXPECT_FALSE(m_stream->IsEof());
  // 5000 bytes are asked for where 70000 - 69000 = 1000 are left. The read comes back short, and
  // since the length is known the stream is at its end right away, without a further read that
  // answers 0.
  EXPECT_EQ(reply.body.substr(69000), ReadSome(m_stream, 5000));
  EXPECT_TRUE(m_stream->IsEof());
  const BYTE* data = nullptr;
  DWORD length = 10;
  // The plain HTTP stream has no memory to lend, so GetBuffer answers 0. The factory test below
  // uses this to tell it from a read-ahead stream.
  EXPECT_EQ(0u, m_stream->GetBuffer(&data, &length));
  EXPECT_EQ(0u, m_stream->Write("x", 1));
  EXPECT_FALSE(m_stream->Query(0, 0));
}

TEST_F(HttpStreamFixture, StreamWithoutLengthEndsWhereTheBodyEndsAlsoAfterASeek) {
  HttpReply reply = Body(3000);
  reply.sendLength = false;
  ASSERT_EQ(0, OpenHttpStream(&m_stream, Serve("/live", reply).c_str(), kLongTimeoutMs));
  EXPECT_EQ(kUnknownStreamSize, m_stream->GetSize());
  EXPECT_FALSE(m_stream->IsEof()) << "the body is still to come";
  EXPECT_EQ(reply.body, ReadSome(m_stream, 3000));
  // All 3000 bytes are read, but without a length the stream can't know that. Only the next read,
  // which answers 0, sets the end.
  EXPECT_FALSE(m_stream->IsEof()) << "no read found the end yet";
  EXPECT_EQ("", ReadSome(m_stream, 10));
  EXPECT_TRUE(m_stream->IsEof());
  // The seek has to clear the end that was found before. From 1000 on, 2000 bytes remain, and the
  // end has to be found anew by a read that gives nothing.
  EXPECT_EQ(1000u, m_stream->Seek(1000, kSeekFromStart));
  EXPECT_FALSE(m_stream->IsEof());
  EXPECT_EQ(reply.body.substr(1000), ReadAll(m_stream, 700));
  EXPECT_TRUE(m_stream->IsEof());
}

TEST_F(HttpStreamFixture, StreamSeeksWithinTheBodyAndRestartsItWithOrigin3) {
  HttpReply reply = Body(100000);
  reply.ranges = true;
  ASSERT_EQ(0, OpenHttpStream(&m_stream, Serve("/a.wav", reply).c_str(), kLongTimeoutMs));
  EXPECT_EQ(reply.body.substr(0, 1000), ReadSome(m_stream, 1000));
  EXPECT_EQ(50000u, m_stream->Seek(50000, kSeekFromStart));
  EXPECT_EQ(reply.body.substr(50000, 100), ReadSome(m_stream, 100));
  // The read of 100 bytes left the position at 50100, so 10 back is 50090. From the end, 100000 -
  // 100 gives 99900.
  EXPECT_EQ(50090u, m_stream->Seek(-10, kSeekFromCurrent));
  EXPECT_EQ(99900u, m_stream->Seek(-100, kSeekFromEnd));
  EXPECT_EQ(reply.body.substr(99900), ReadAll(m_stream, 64));
  EXPECT_TRUE(m_stream->IsEof());
  // A target before the start is refused with 0xFFFFFFFF, not cut to 0.
  EXPECT_EQ(0xFFFFFFFFu, m_stream->Seek(-1, kSeekFromStart));

  // The seeks above may have made requests of their own, so the count is taken here and only the
  // difference is checked.
  const size_t gets = m_server.Requests().size();
  // With this origin the answer 1 means success and is not a position. Tell shows below that the
  // stream stands at 0.
  EXPECT_EQ(1u, m_stream->Seek(0, HttpStream::kSeekRestart));
  EXPECT_EQ(gets + 1, m_server.Requests().size());
  EXPECT_EQ("", m_server.Requests().back().range) << "a whole new GET";
  EXPECT_EQ(0u, m_stream->Tell());
  EXPECT_FALSE(m_stream->IsEof());
  EXPECT_EQ(reply.body.substr(0, 500), ReadSome(m_stream, 500));
}

TEST_F(HttpStreamFixture, StreamShowsTheWaitCursorWhileItOpens) {
  HttpReply reply;
  reply.silentBeforeHeaders = true;
  const std::u16string url = Serve("/mute", reply);
  const HCURSOR before = GetCursor();
  // Starts as the value of success, so the -1 expected at the end has to come from the open.
  int result = 0;
  // The open blocks until its 300 ms are over, so it runs on a thread of its own while this one
  // looks at the cursor.
  std::thread opener([&] { result = OpenHttpStream(&m_stream, url.c_str(), 300); });
  const bool blocked = device::WaitForBlockedHttpCalls(1, kLongTimeoutMs);
  const HCURSOR during = GetCursor();
  // The join comes before the first ASSERT: a failed ASSERT returns from the test, and destroying
  // a thread that is still joinable ends the whole program. It also makes result and m_stream
  // ready to be read here.
  opener.join();
  ASSERT_TRUE(blocked);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_WAIT), during);
  EXPECT_EQ(before, GetCursor());
  EXPECT_EQ(-1, result);
  EXPECT_EQ(nullptr, m_stream);
}

struct FailedOpen {
  const char* name;
  HttpReply reply;
  const char16_t* url;  // instead of the served path
};

void PrintTo(const FailedOpen& c, std::ostream* out) { *out << c.name; }

HttpReply Status(int status) {
  HttpReply reply = Body(10);
  reply.status = status;
  return reply;
}

// The reply keeps the status that Body leaves and only its headers are padded, by 10 MB, so the
// open has to fail on their size.
HttpReply FatHeaders() {
  HttpReply reply = Body(10);
  reply.headerPadBytes = 10 * 1024 * 1024;
  return reply;
}

class HttpStreamOpenFailures : public HttpStreamFixture, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(HttpStreamOpenFailures, LeaveNoStream) {
  const FailedOpen& c = GetParam();
  const std::u16string url = c.url != nullptr ? std::u16string(c.url) : Serve("/x.wav", c.reply);
  // A pointer that isn't null shows that the failed open itself clears it. It must be cleared, as
  // TearDown releases whatever is left in m_stream.
  m_stream = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(-1, OpenHttpStream(&m_stream, url.c_str(), kLongTimeoutMs));
  EXPECT_EQ(nullptr, m_stream);
  m_stream = reinterpret_cast<Stream*>(1);
  // The same address once more through the factory that wraps the stream in a ring: the failure
  // has to come out as the same -1 and null.
  EXPECT_EQ(-1, OpenReadStream(&m_stream, url.c_str(), 32768, 0x40000, TRUE));
  EXPECT_EQ(nullptr, m_stream);
}

// The cases that bring an address of their own carry an empty reply, because nothing is served for
// them.
INSTANTIATE_TEST_SUITE_P(
    Stream, HttpStreamOpenFailures,
    ::testing::Values(FailedOpen{"NotFound", Status(404), nullptr}, FailedOpen{"ServerError", Status(500), nullptr},
                      FailedOpen{"Redirect", Status(302), nullptr}, FailedOpen{"HugeHeaders", FatHeaders(), nullptr},
                      FailedOpen{"NoServer", {}, u"http://127.0.0.1:1/a.wav"},
                      FailedOpen{"HostTooLong", {}, u"http://hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh/a"},
                      FailedOpen{"NoHost", {}, u"http:///a.wav"}, FailedOpen{"SchemeOnly", {}, u"http://"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The factories -------------------------------------------------------------------

TEST_F(HttpStreamFixture, FactoriesOpenAddressesInAnyCaseAndWrapThemForPlayback) {
  const HttpReply reply = Body(200000);
  std::u16string url = Serve("/a.wav", reply);
  // Replaces the four letters of the scheme and leaves the host, port and path as the server gave
  // them.
  url.replace(0, 4, u"HtTp");

  ASSERT_EQ(0, OpenReadStream(&m_stream, url.c_str(), 32768, 0x40000, TRUE));
  const BYTE* data = nullptr;
  DWORD length = 0;
  ASSERT_NE(0u, m_stream->GetBuffer(&data, &length)) << "a read-ahead stream lends its ring";
  EXPECT_EQ(reply.body.substr(0, length), std::string(reinterpret_cast<const char*>(data), length));
  // The lent bytes count as read. If GetBuffer lent 32768 bytes, for example, ReadAll goes on at
  // byte 32768, and the two parts together make the whole body.
  EXPECT_EQ(reply.body.substr(length), ReadAll(m_stream, 10000));
  EXPECT_TRUE(m_stream->IsEof());
  EXPECT_EQ(200000u, m_stream->GetSize());
  m_stream->Release();

  // Without sizes and with FALSE the factory answers the bare HTTP stream, which the refused
  // GetBuffer shows.
  ASSERT_EQ(0, OpenReadStream(&m_stream, url.c_str(), 0, 0, FALSE));
  length = 0;
  EXPECT_EQ(0u, m_stream->GetBuffer(&data, &length)) << "the HTTP stream alone";
  EXPECT_EQ(reply.body.substr(0, 100), ReadSome(m_stream, 100));
  m_stream->Release();

  ASSERT_EQ(0, OpenFileStream(&m_stream, url.c_str(), TRUE));
  EXPECT_EQ(reply.body, ReadAll(m_stream, 65536));
}

TEST_F(HttpStreamFixture, AReadAheadRingStopsAnEndlessBodyAndLetsGoOfIt) {
  HttpReply reply;
  reply.endless = true;
  ASSERT_EQ(0, OpenReadStream(&m_stream, Serve("/radio", reply).c_str(), 32768, 0x40000, TRUE));
  EXPECT_EQ(kUnknownStreamSize, m_stream->GetSize());
  // 1 << 20 is 1048576 bytes, four times the 0x40000 (262144) given to the open, so the ring has
  // to be refilled while it is read and the pattern has to stay in step across its wraps.
  std::string expected(1 << 20, '\0');
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = TestHttpServer::PatternByte(i);
  EXPECT_EQ(expected, ReadSome(m_stream, 1 << 20));
  EXPECT_FALSE(m_stream->IsEof());
  m_stream->Release();
  // Null keeps TearDown from a second release. The server can then only see the close if the
  // release ended a body that has no end of its own.
  m_stream = nullptr;
  EXPECT_TRUE(m_server.WaitForClientCloses(1));
}

TEST_F(HttpStreamFixture, AReadAheadRingEndsASourceThatFallsSilent) {
  HttpReply reply = Body(100000);
  reply.silentAfter = 40000;
  // Create takes the two time-outs apart, long for connecting and short for silence.
  // OpenHttpStream is given just one.
  m_stream = HttpStream::Create(Serve("/stall", reply).c_str(), kLongTimeoutMs, kShortTimeoutMs);
  ASSERT_NE(nullptr, m_stream);
  ASSERT_NE(nullptr, m_stream->GetHandle());
  Stream* ring = ReadAheadStream::Create(m_stream, 32768, 0x40000, true, true);
  ASSERT_NE(nullptr, ring);
  // From here on the ring stands for both streams: it alone is released, and the source goes with
  // it.
  m_stream = ring;
  const DWORD start = GetTickCount();
  // The source's failed read has to come out of the ring as a plain end after the 40000 bytes that
  // arrived, not as lost data or an endless wait.
  EXPECT_EQ(reply.body.substr(0, 40000), ReadAll(m_stream, 4096));
  EXPECT_TRUE(m_stream->IsEof());
  EXPECT_LT(GetTickCount() - start, 10 * kShortTimeoutMs) << "no wait past the time-outs";
}

// A length of 2^31 bytes or more is a length, not a negative number: the
// body is not at its end before it was read, also through the ring after a
// seek.
TEST_F(HttpStreamFixture, LengthOfTwoGigabytesOrMoreIsNoEnd) {
  HttpReply reply = Body(200000);
  // As a signed 32-bit number 3000000000 would be -1294967296, and each position would seem to lie
  // past the end.
  reply.claimedLength = 3000000000LL;
  reply.ranges = true;
  // The server closes after the 200000 bytes that exist, so the reads end there, far below the
  // length it claimed.
  reply.closeAfter = 200000;
  const std::u16string url = Serve("/big.wav", reply);
  m_stream = HttpStream::Create(url.c_str(), kLongTimeoutMs);
  ASSERT_NE(nullptr, m_stream->GetHandle());
  EXPECT_EQ(3000000000u, m_stream->GetSize());
  EXPECT_FALSE(m_stream->IsEof());
  EXPECT_EQ(reply.body.substr(0, 1000), ReadSome(m_stream, 1000));
  EXPECT_FALSE(m_stream->IsEof());
  m_stream->Release();
  m_stream = nullptr;

  ASSERT_EQ(0, OpenReadStream(&m_stream, url.c_str(), 32768, 0x40000, TRUE));
  EXPECT_EQ(500u, m_stream->Seek(500, kSeekFromStart));
  // 200000 - 500 = 199500: all that was sent after the seek's target arrives.
  EXPECT_EQ(199500u, ReadAll(m_stream, 4096).size());
}

// A ring whose filler waits on a silent server lets go at once: the read is
// ended, not waited for (the program would wait at exit).
TEST_F(HttpStreamFixture, AReadAheadRingEndsAReadThatWaitsOnASilentServerWhenReleased) {
  HttpReply reply = Body(100000);
  reply.silentAfter = 40000;
  // Silence is allowed for a whole minute here, far beyond the other waits of this test, so a
  // quick end of the read can't be the time-out's doing.
  m_stream = HttpStream::Create(Serve("/stuck", reply).c_str(), kLongTimeoutMs, 60000);
  ASSERT_NE(nullptr, m_stream);
  ASSERT_NE(nullptr, m_stream->GetHandle());
  Stream* ring = ReadAheadStream::Create(m_stream, 32768, 0x40000, true, true);
  ASSERT_NE(nullptr, ring);
  // The ring owns the source now and releases it, so TearDown must not find it here.
  m_stream = nullptr;
  ASSERT_TRUE(device::WaitForBlockedHttpCalls(1, kLongTimeoutMs)) << "the filler waits for the rest";
  ring->Release();
  // With a wait of 0 this only asks for the state at this moment: the blocked read has to be over
  // by the time Release returns.
  EXPECT_FALSE(device::WaitForBlockedHttpCalls(1, 0)) << "no read is left waiting";
  EXPECT_TRUE(m_server.WaitForClientCloses(1));
}

}  // namespace
