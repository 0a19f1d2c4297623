// Windows of another process of the same device: FindWindowW, WM_COPYDATA,
// posts and foreground requests, and the walls between devices.

#include "ipc/SocketIo.h"
#include "ipc/WindowWire.h"
#include "platform/ProcessProbe.h"

#include "support/ChildProgram.h"
#include "support/Sanitizers.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#include <vocel/device.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The helper program that owns a window of its own process.
class Peer : public testing_support::ChildProgram {
 public:
  Peer(const std::vector<std::string>& arguments, const std::string& deviceRoot, const char* screen = nullptr)
      : ChildProgram(testing_support::HelperProgram("userpeer"), arguments, deviceRoot, screen) {}
};

std::string Hex(const void* data, size_t count) {
  std::string text;
  char pair[3];
  for (size_t index = 0; index < count; ++index) {
    std::snprintf(pair, sizeof(pair), "%02x", static_cast<const unsigned char*>(data)[index]);
    text += pair;
  }
  return text;
}

class CrossProcess : public testing::Test {
 protected:
  void StartPeer() {
    m_peer = std::make_unique<Peer>(std::vector<std::string>{"serve", "PeerClass", "Peer Title"},
                                    testing_support::DeviceRoot());
    ASSERT_EQ(m_peer->ReadLine(), "ready");
    m_window = FindWindowW(u"PeerClass", nullptr);
    ASSERT_NE(m_window, nullptr);
  }

  // A raw connection to the peer's window socket, as another program of the
  // same user could open it; -1 when the connect fails (or would wait:
  // nonBlocking connects fail at once when the listen queue is full).
  int ConnectToPeer(bool nonBlocking = false) {
    std::string folder;
    if (!platform::ipc::EnsurePrivateFolder(&folder))
      return -1;
    return platform_tests::ConnectRaw(platform::ipc::SocketPathOf(folder, static_cast<DWORD>(m_peer->Process())),
                                      nonBlocking ? platform_tests::Connect::AtOnce : platform_tests::Connect::Waiting);
  }

  // Senders that announce payloadBytes to no window, send one byte of it
  // and stall; the connections, for the caller to close.
  std::vector<int> StallSenders(uint32_t payloadBytes) {
    constexpr int kSenders = 40;  // more than are served at once
    const platform::ipc::WireRequest request = CopyDataRequest(nullptr, payloadBytes);
    std::vector<int> senders;
    for (int i = 0; i < kSenders; ++i) {
      int connection = ConnectToPeer(true);
      if (connection < 0)
        continue;  // the listen queue is full: that is the cap at work
      senders.push_back(connection);
      platform::ipc::WriteAll(connection, &request, sizeof(request));
      platform::ipc::WriteAll(connection, "x", 1);
    }
    return senders;
  }

  // The answer on a raw connection, within twice the frame time.
  static bool ReadReply(int connection, platform::ipc::WireReply* reply) {
    size_t got = 0;
    return platform::ipc::ReadBefore(connection, reply, sizeof(*reply),
                                     platform::ipc::MonotonicMs() + 2 * platform::ipc::kMaxFrameMs,
                                     &got) == platform::ipc::ReadEnd::Complete;
  }

  static platform::ipc::WireRequest CopyDataRequest(HWND window, uint32_t payloadBytes) {
    platform::ipc::WireRequest request = {};
    request.magic = platform::ipc::kWireMagic;
    request.kind = static_cast<uint32_t>(platform::ipc::WireKind::Send);
    request.window = reinterpret_cast<uintptr_t>(window);
    request.message = WM_COPYDATA;
    request.payloadBytes = payloadBytes;
    return request;
  }

  std::unique_ptr<Peer> m_peer;
  HWND m_window = nullptr;
};

using platform_tests::ProcessStatus;

TEST_F(CrossProcess, FindWindowReachesAWindowOfAnotherProcess) {
  StartPeer();
  EXPECT_TRUE(IsWindow(m_window));
  DWORD process = 0;
  GetWindowThreadProcessId(m_window, &process);
  EXPECT_EQ(process, static_cast<DWORD>(m_peer->Process()));
  EXPECT_EQ(FindWindowW(nullptr, u"peer title"), m_window);
  EXPECT_EQ(FindWindowW(u"PeerClass", u"Other Title"), nullptr);
  EXPECT_EQ(FindWindowW(u"NoSuchClass", nullptr), nullptr);
}

TEST_F(CrossProcess, CopyDataArrivesAsACopyInTheReceiver) {
  StartPeer();
  const std::u16string commandLine = u"-record \"\\My Documents\\a.ogg\"";
  COPYDATASTRUCT record{5, static_cast<DWORD>((commandLine.size() + 1) * sizeof(char16_t)),
                        const_cast<char16_t*>(commandLine.c_str())};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1000 + record.cbData);
  EXPECT_EQ(m_peer->ReadLine(),
            "copydata 5 " + std::to_string(record.cbData) + " " + Hex(commandLine.c_str(), record.cbData));

  COPYDATASTRUCT empty{0, 0, nullptr};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 1000);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 0 0 ");
}

TEST_F(CrossProcess, SenderServesASendBackFromTheReceiverWhileItWaits) {
  struct Host {
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return message == WM_USER + 5 ? 321 : DefWindowProcW(window, message, wParam, lParam);
    }
  };
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = Host::Proc;
  windowClass.lpszClassName = u"HostClass";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  HWND host = CreateWindowExW(0, u"HostClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  StartPeer();
  COPYDATASTRUCT record{99, 0, nullptr};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, reinterpret_cast<WPARAM>(host), reinterpret_cast<LPARAM>(&record)),
            1000);
  EXPECT_EQ(m_peer->ReadLine(), "host answered 321");
  EXPECT_EQ(m_peer->ReadLine(), "copydata 99 0 ");
  DestroyWindow(host);
  UnregisterClassW(u"HostClass", nullptr);
}

TEST_F(CrossProcess, PlainMessagesCrossButPointerMessagesDoNot) {
  StartPeer();
  EXPECT_TRUE(PostMessageW(m_window, WM_USER + 1, 7, -9));
  EXPECT_EQ(m_peer->ReadLine(), "user 7 -9");
  SendMessageW(m_window, WM_USER + 1, 3, 4);
  EXPECT_EQ(m_peer->ReadLine(), "user 3 4");

  COPYDATASTRUCT record{0, 2, const_cast<char16_t*>(u"x")};
  SetLastError(0);
  EXPECT_FALSE(PostMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(m_window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"title")), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MESSAGE_SYNC_ONLY));
}

TEST_F(CrossProcess, ForegroundRequestActivatesTheWindowThere) {
  StartPeer();
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(m_window) | 1)));
  EXPECT_EQ(m_peer->ReadLine(), "activate 1");
}

TEST_F(CrossProcess, BroadcastReachesOtherProcesses) {
  StartPeer();
  EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_USER + 1, 0xE4, 0));
  EXPECT_EQ(m_peer->ReadLine(), "user 228 0");
}

TEST_F(CrossProcess, WindowsOfAnotherDeviceRootAreOutOfReach) {
  char pattern[] = "/tmp/vocel-other-root-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string otherRoot = pattern;
  {
    Peer stranger({"serve", "PeerClass", "Peer Title"}, otherRoot);
    ASSERT_EQ(stranger.ReadLine(), "ready");
    EXPECT_EQ(FindWindowW(u"PeerClass", nullptr), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, u"Peer Title"), nullptr);
  }
  std::system(("rm -rf '" + otherRoot + "'").c_str());
}

TEST_F(CrossProcess, DeadPeerIsForgottenAndDoesNotHangTheSender) {
  StartPeer();
  DWORD process = static_cast<DWORD>(m_peer->Process());
  m_peer->Kill();
  COPYDATASTRUCT record{0, 2, const_cast<char16_t*>(u"x")};
  SetLastError(0);
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 0);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_FALSE(IsWindow(m_window));
  EXPECT_EQ(FindWindowW(u"PeerClass", nullptr), nullptr);
  std::string folder;
  ASSERT_TRUE(platform::ipc::EnsurePrivateFolder(&folder));
  EXPECT_NE(access(platform::ipc::SocketPathOf(folder, process).c_str(), F_OK), 0) << "the stale socket stays";
}

TEST_F(CrossProcess, SendToAHungPeerTimesOutAndTheChannelStillWorksAfterwards) {
  StartPeer();
  DWORD_PTR result = 0;
  SetLastError(0);
  EXPECT_FALSE(SendMessageTimeoutW(m_window, WM_USER + 2, 0, 0, SMTO_NORMAL, 200, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  m_peer->CloseInput();
  EXPECT_EQ(m_peer->ReadLine(), "released");
  COPYDATASTRUCT record{1, 4, const_cast<char16_t*>(u"ab")};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1004);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 1 4 " + Hex(u"ab", 4));
}

// A thread that never used messages owns no window, so it talks to the peer
// itself: answers, time-outs and their errors are as from any other thread.
TEST_F(CrossProcess, ThreadWithoutAQueueSendsAndTimesOutAsAnyOther) {
  StartPeer();
  std::thread sender([this] {
    COPYDATASTRUCT record{3, 4, const_cast<char16_t*>(u"cd")};
    EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1004);
    DWORD_PTR result = 0;
    SetLastError(0);
    EXPECT_FALSE(SendMessageTimeoutW(m_window, WM_USER + 2, 0, 0, SMTO_NORMAL, 200, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  });
  sender.join();
  EXPECT_EQ(m_peer->ReadLine(), "copydata 3 4 " + Hex(u"cd", 4));
  m_peer->CloseInput();
  EXPECT_EQ(m_peer->ReadLine(), "released");
}

// A thread without a queue keeps its look-up's connection for the request
// that follows (a start handing its command line over): that request
// arrives once, whether it comes at once or after the peer has let the
// kept connection go.
TEST_F(CrossProcess, RequestAfterALookUpArrivesOnceOnTheKeptConnectionOrANewOne) {
  StartPeer();
  for (DWORD pauseMs : {0u, platform::ipc::kFollowUpMs + 200}) {
    SCOPED_TRACE(pauseMs);
    std::thread sender([&] {
      HWND window = FindWindowW(u"PeerClass", nullptr);
      ASSERT_EQ(window, m_window);
      Sleep(pauseMs);
      COPYDATASTRUCT record{7, 4, const_cast<char16_t*>(u"ef")};
      EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1004);
      COPYDATASTRUCT next{8, 4, const_cast<char16_t*>(u"gh")};
      EXPECT_EQ(SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&next)), 1004);
    });
    sender.join();
    EXPECT_EQ(m_peer->ReadLine(), "copydata 7 4 " + Hex(u"ef", 4));
    EXPECT_EQ(m_peer->ReadLine(), "copydata 8 4 " + Hex(u"gh", 4)) << "the first arrived once";
  }
}

// A look-up is answered however its bytes come (whole, or in pieces some
// time apart) and while other connections stay silent, and the connection
// it keeps carries the request that follows, once.
TEST_F(CrossProcess, LookUpIsAnsweredInWholeOrInPiecesBehindSilentConnections) {
  StartPeer();
  std::vector<int> silent;
  for (int i = 0; i < 4; ++i)
    silent.push_back(ConnectToPeer());
  const std::u16string className = u"PeerClass";
  platform::ipc::WireRequest request = {};
  request.magic = platform::ipc::kWireMagic;
  request.kind = static_cast<uint32_t>(platform::ipc::WireKind::Find);
  request.classLength = static_cast<uint32_t>(className.size());
  request.titleLength = platform::ipc::kAnyText;
  request.payloadBytes = static_cast<uint32_t>(className.size() * sizeof(char16_t));
  request.flags = platform::ipc::kWireKeepsConnection;
  std::string frame(reinterpret_cast<const char*>(&request), sizeof(request));
  frame.append(reinterpret_cast<const char*>(className.data()), request.payloadBytes);
  const std::vector<std::vector<size_t>> cuts = {{}, {10, sizeof(request), sizeof(request) + 3}};
  int copy = 0;
  for (const std::vector<size_t>& cut : cuts) {
    SCOPED_TRACE(cut.size());
    int connection = ConnectToPeer();
    ASSERT_GE(connection, 0);
    size_t from = 0;
    for (size_t to : cut) {
      ASSERT_TRUE(platform::ipc::WriteAll(connection, frame.data() + from, to - from));
      from = to;
      Sleep(30);
    }
    ASSERT_TRUE(platform::ipc::WriteAll(connection, frame.data() + from, frame.size() - from));
    platform::ipc::WireReply reply = {};
    ASSERT_TRUE(ReadReply(connection, &reply));
    EXPECT_EQ(reply.error, 0u);
    EXPECT_EQ(reinterpret_cast<HWND>(static_cast<uintptr_t>(reply.result)), m_window);
    const std::u16string text = copy++ ? u"cd" : u"ab";
    platform::ipc::WireRequest send = CopyDataRequest(m_window, 4);
    ASSERT_TRUE(platform::ipc::WriteAllOf(connection, &send, sizeof(send), text.data(), 4));
    ASSERT_TRUE(ReadReply(connection, &reply));
    EXPECT_EQ(reply.result, 1004);
    EXPECT_EQ(m_peer->ReadLine(), "copydata 0 4 " + Hex(text.data(), 4));
    close(connection);
  }
  for (int connection : silent)
    close(connection);
  COPYDATASTRUCT record{5, 2, const_cast<char16_t*>(u"q")};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1002);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 5 2 " + Hex(u"q", 2)) << "each copy arrived once";
}

// The sender gets one answer, however the receiver gives it: its window
// procedure's result, or the earlier one of ReplyMessage.
TEST_F(CrossProcess, SenderGetsOneAnswerFromTheProcedureOrFromReplyMessage) {
  StartPeer();
  struct Case {
    UINT message;
    int64_t result;
    const char* line;
  };
  const Case cases[] = {{WM_COPYDATA, 1000, "copydata 0 0 "}, {WM_USER + 3, 42, "replied"}};
  for (const Case& each : cases) {
    SCOPED_TRACE(each.line);
    int connection = ConnectToPeer();
    ASSERT_GE(connection, 0);
    platform::ipc::WireRequest request = CopyDataRequest(m_window, 0);
    request.message = each.message;
    request.wParam = 41;
    ASSERT_TRUE(platform::ipc::WriteAll(connection, &request, sizeof(request)));
    platform::ipc::WireReply reply = {};
    ASSERT_TRUE(ReadReply(connection, &reply));
    EXPECT_EQ(reply.error, 0u);
    EXPECT_EQ(reply.result, each.result);
    char more[sizeof(reply)];
    size_t got = 0;
    EXPECT_EQ(platform::ipc::ReadBefore(connection, more, sizeof more,
                                        platform::ipc::MonotonicMs() + 2 * platform::ipc::kMaxFrameMs, &got),
              platform::ipc::ReadEnd::Closed);
    EXPECT_EQ(got, 0u) << "a second answer";
    close(connection);
    EXPECT_EQ(m_peer->ReadLine(), each.line);
  }
}

// A sender that announces more bytes than it sends: the receiver gets exactly
// what arrived.
TEST_F(CrossProcess, CopyDataShorterThanAnnouncedIsCutToWhatWasSent) {
  StartPeer();
  int connection = ConnectToPeer();
  ASSERT_GE(connection, 0);
  platform::ipc::WireRequest request = CopyDataRequest(m_window, 100);
  const char sent[] = "0123456789";
  ASSERT_TRUE(platform::ipc::WriteAll(connection, &request, sizeof(request)));
  ASSERT_TRUE(platform::ipc::WriteAll(connection, sent, 10));
  shutdown(connection, SHUT_WR);
  platform::ipc::WireReply reply = {};
  ASSERT_TRUE(platform::ipc::ReadAll(connection, &reply, sizeof(reply)));
  close(connection);
  EXPECT_EQ(reply.error, 0u);
  EXPECT_EQ(reply.result, 1010);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 0 10 " + Hex(sent, 10));
}

// Senders that announce the largest payload and then stall: the peer serves
// a bounded number of them at once (the rest wait in its listen queue), and
// of the payloads only as many as their common bound holds are waited for;
// the others are refused at once.
TEST_F(CrossProcess, StalledSendersOfLargestAnnouncementsAreBoundedInThreadsAndPayloads) {
  StartPeer();
  const pid_t peer = m_peer->Process();
  const long baseThreads = ProcessStatus(peer, "Threads");
  ASSERT_GT(baseThreads, 0);
  std::vector<int> senders = StallSenders(platform::ipc::kMaxPayloadBytes);
  ASSERT_GE(senders.size(), static_cast<size_t>(platform::ipc::kMaxServedConnections));

  // Each sender gets its refusal, or is dropped when its frame's time is up.
  const uint64_t deadline = platform::ipc::MonotonicMs() + 3 * platform::ipc::kMaxFrameMs;
  // (The baseline may hold the thread of StartPeer's look-up as it ends.)
  long mostThreads = 0;
  size_t refused = 0;
  for (int connection : senders) {
    platform::ipc::WireReply reply = {};
    size_t got = 0;
    if (platform::ipc::ReadBefore(connection, &reply, sizeof(reply), deadline, &got) ==
            platform::ipc::ReadEnd::Complete &&
        reply.error == ERROR_NOT_ENOUGH_MEMORY)
      ++refused;
    mostThreads = std::max(mostThreads, ProcessStatus(peer, "Threads"));
    close(connection);
  }
  // A served connection counts itself out just before its thread ends; the
  // sanitizer's slow thread teardown can then show as many threads on
  // their way out as are being served.
  const long leaving = testing_support::kSanitizedBuild ? platform::ipc::kMaxServedConnections : 0;
  EXPECT_LE(mostThreads, baseThreads + platform::ipc::kMaxServedConnections + leaving);
  const size_t held = platform::ipc::kMaxPendingPayloadBytes / platform::ipc::kMaxPayloadBytes;
  // Exactly `held` wait on an idle machine; a loaded one may serve a few
  // late senders after the first ones' time was up.
  EXPECT_GE(refused, senders.size() - 2 * held);
  EXPECT_LT(refused, senders.size());
  EXPECT_EQ(FindWindowW(u"PeerClass", nullptr), m_window);
}

// Senders announcing payloads far beyond any request's: each is refused by
// its header, at once, before a byte of the payload is read.
TEST_F(CrossProcess, PayloadsOverTheLimitAreRefusedByTheirHeaderAtOnce) {
  StartPeer();
  for (int i = 0; i < 4; ++i) {
    int connection = ConnectToPeer();
    ASSERT_GE(connection, 0);
    const platform::ipc::WireRequest request = CopyDataRequest(m_window, 16u << 20);
    ASSERT_TRUE(platform::ipc::WriteAll(connection, &request, sizeof(request)));
    platform::ipc::WireReply reply = {};
    size_t got = 0;
    // Long before the frame's time would be up for a payload that never comes.
    EXPECT_EQ(platform::ipc::ReadBefore(connection, &reply, sizeof(reply),
                                        platform::ipc::MonotonicMs() + platform::ipc::kMaxFrameMs / 2, &got),
              platform::ipc::ReadEnd::Complete);
    EXPECT_EQ(reply.error, static_cast<uint32_t>(ERROR_INVALID_DATA));
    close(connection);
  }
}

// A burst of senders that each send a whole payload of the largest size:
// the payloads held at once stay within their bound (the rest are refused),
// and the memory goes back to the system when the burst is over.
TEST_F(CrossProcess, ABurstOfLargestPayloadsIsBoundedAndItsMemoryComesBack) {
  StartPeer();
  const pid_t peer = m_peer->Process();
  const long baseThreads = ProcessStatus(peer, "Threads");
  const long baseResidentKb = ProcessStatus(peer, "VmRSS");
  ASSERT_GT(baseResidentKb, 0);

  constexpr int kSenders = 32;
  const std::string payload(platform::ipc::kMaxPayloadBytes, 'x');
  std::atomic<int> answered{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < kSenders; ++i) {
    senders.emplace_back([&] {
      int connection = ConnectToPeer();
      if (connection < 0)
        return;
      platform::ipc::SetTimeouts(connection, 10000);
      // No window: the payload is read whole, then the send is answered.
      // As large as all served ones may announce together.
  const platform::ipc::WireRequest request = CopyDataRequest(
      nullptr, platform::ipc::kMaxPendingPayloadBytes / platform::ipc::kMaxServedConnections);
      platform::ipc::WireReply reply = {};
      if (platform::ipc::WriteAll(connection, &request, sizeof(request)))
        platform::ipc::WriteAll(connection, payload.data(), payload.size());  // a refused one stops early
      answered += platform::ipc::ReadAll(connection, &reply, sizeof(reply)) ? 1 : 0;
      close(connection);
    });
  }
  for (std::thread& sender : senders)
    sender.join();
  EXPECT_GT(answered.load(), 0);
  // 32 payloads of 1 MB held at once would be 32 MB; their bound is 4 MB.
  if (!testing_support::kSanitizedBuild) {
    EXPECT_LT(ProcessStatus(peer, "VmHWM") - baseResidentKb, 12 * 1024);
  }

  // Once the connections' threads are gone, so is the payloads' memory
  // (what stays is the threads' cached stacks and heaps, a few MB).
  for (int wait = 0; wait < 1000 && ProcessStatus(peer, "Threads") > baseThreads; ++wait)
    usleep(10 * 1000);
  if (!testing_support::kSanitizedBuild) {
    EXPECT_LT(ProcessStatus(peer, "VmRSS") - baseResidentKb, 8 * 1024);
  }
  COPYDATASTRUCT record{4, 2, const_cast<char16_t*>(u"k")};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1002);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 4 2 " + Hex(u"k", 2));
}

// A sender that trickles its frame byte by byte is cut off once the frame
// has taken its time, however steadily the bytes come.
TEST_F(CrossProcess, TricklingSenderIsCutOffAfterTheFrameTime) {
  StartPeer();
  int connection = ConnectToPeer();
  ASSERT_GE(connection, 0);
  const platform::ipc::WireRequest request = CopyDataRequest(m_window, 1000);
  ASSERT_TRUE(platform::ipc::WriteAll(connection, &request, sizeof(request)));
  const uint64_t start = platform::ipc::MonotonicMs();
  const uint64_t guard = start + 10 * platform::ipc::kMaxFrameMs;
  bool cutOff = false;
  while (!cutOff && platform::ipc::MonotonicMs() < guard) {
    pollfd watched{connection, POLLIN, 0};
    char byte = 'x';
    if (poll(&watched, 1, 100) > 0)
      cutOff = recv(connection, &byte, 1, 0) <= 0;
    else
      cutOff = send(connection, &byte, 1, MSG_NOSIGNAL) != 1;
  }
  close(connection);
  EXPECT_TRUE(cutOff) << "still served after " << platform::ipc::MonotonicMs() - start << " ms";
  // Nothing of the cut-off frame reached the window: the next copy is the
  // first it sees.
  COPYDATASTRUCT record{3, 2, const_cast<char16_t*>(u"z")};
  EXPECT_EQ(SendMessageW(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1002);
  EXPECT_EQ(m_peer->ReadLine(), "copydata 3 2 " + Hex(u"z", 2));
}

TEST(ScreenMetrics, FollowTheConfiguredScreen) {
  Peer vga({"metrics"}, testing_support::DeviceRoot(), "480x640");
  EXPECT_EQ(vga.ReadLine(), "480 640 2 32");
  Peer broken({"metrics"}, testing_support::DeviceRoot(), "wide");
  EXPECT_EQ(broken.ReadLine(), "240 320 1 16");
}

}  // namespace
