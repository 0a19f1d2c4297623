// The player playing a WAV file from a loopback web server into the WAV
// file output: the output equals the source with and without a length, a
// seek in a source without length plays on to the end, and a missing
// address is reported as a missing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/codecs/CodecRegistry.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/player/PlayerTestSupport.h"
#include "audio/player/WavOutputFixture.h"
#include "audio/player/WavePlayer.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/TestDevice.h"
#include "support/TestHttpServer.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"
#include "vocel/internet.h"
#include "windows.h"

using playertest::Pcm;
using playertest::Report;
using testing_support::HttpReply;

namespace {

constexpr DWORD kRate = 8000;  // 16-bit stereo: 32000 bytes a second

class HttpPlayback : public playertest::WavOutputFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_server.Listening());
    ASSERT_NO_FATAL_FAILURE(WavOutputFixture::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
  }

  // Serves frames of indexed 16-bit stereo PCM as /tone.wav.
  std::u16string ServeWav(DWORD frames, bool withLength, bool ranges) {
    HttpReply reply;
    const std::string file = playertest::WavFile(Pcm(kRate, 2, 16), playertest::IndexedPcm(Pcm(kRate, 2, 16), frames));
    reply.body = file;
    reply.sendLength = withLength;
    reply.ranges = ranges;
    m_server.Serve("/tone.wav", reply);
    return m_server.Url("/tone.wav");
  }

  int Open(const std::u16string& url) {
    EXPECT_TRUE(m_player->OpenFile(url.c_str()));
    Report report = {};
    EXPECT_TRUE(m_log.WaitFor(kPlayerEventOpen, 1, &report));
    return report.result;
  }

  std::vector<DWORD> PlayedFrames() { return playertest::FrameIndexes(Output()); }

  testing_support::TestHttpServer m_server;
};

class HttpPlaybackSources : public HttpPlayback, public ::testing::WithParamInterface<bool> {};

TEST_P(HttpPlaybackSources, OutputEqualsTheServedSource) {
  const DWORD frames = kRate * 3 + 77;
  ASSERT_EQ(1, Open(ServeWav(frames, GetParam(), false))) << TheErrorStack->GetLastCode();
  PlayAndWait();
  Report end;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1, &end)) << m_log.Codes();
  EXPECT_EQ(1, end.arg) << "the source ended";
  const std::vector<DWORD> played = PlayedFrames();
  ASSERT_EQ(frames, played.size());
  for (DWORD i = 0; i < frames; ++i) ASSERT_EQ(i, played[i]) << "output frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Server, HttpPlaybackSources, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "WithLength" : "WithoutLength"); });

TEST_F(HttpPlayback, ASeekInASourceWithoutLengthPlaysOnToTheEnd) {
  const DWORD frames = kRate * 20;  // 640 KB: more than the read-ahead ring holds
  ASSERT_EQ(1, Open(ServeWav(frames, false, true)));
  ASSERT_TRUE(m_player->Seek(15000));
  Report seek;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventSeek, 1, &seek));
  EXPECT_EQ(1, seek.result);
  PlayAndWait();
  Report end;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1, &end)) << m_log.Codes();
  EXPECT_EQ(1, end.arg) << "the source ended";

  const std::vector<DWORD> played = PlayedFrames();
  ASSERT_EQ(frames - 15 * kRate, played.size()) << "everything after the seek";
  for (DWORD i = 0; i < played.size(); ++i) ASSERT_EQ(15 * kRate + i, played[i]) << "output frame " << i;
  const std::string seekRange = "bytes=" + std::to_string(44 + 15 * kRate * 4) + "-";
  const std::vector<testing_support::HttpRequestSeen> requests = m_server.Requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.range == seekRange; }))
      << "the seek fetched from its byte on, past what the ring held";
}

TEST_F(HttpPlayback, AnAddressWithNothingBehindItIsAMissingFile) {
  EXPECT_EQ(0, Open(m_server.Url("/none.wav")));
  EXPECT_EQ(static_cast<DWORD>(IDS_ERR_FILE_MISSING), TheErrorStack->GetLastCode());
  EXPECT_EQ(0u, m_player->GetState(FALSE));
}

// A player that ends while its worker waits on a server that does not
// answer ends that wait instead of waiting out the time-out (30 s), and
// leaves no call of its own behind: its worker is joined, never given up.
TEST_F(HttpPlayback, EndingThePlayerEndsAnOpenThatWaitsOnASilentServer) {
  HttpReply reply;
  reply.silentBeforeHeaders = true;
  m_server.Serve("/mute.wav", reply);
  ASSERT_TRUE(m_player->OpenFile(m_server.Url("/mute.wav").c_str()));
  ASSERT_TRUE(device::WaitForBlockedHttpCalls(1, 20000)) << "the open waits on the server";
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, m_player->Release());
  m_player = nullptr;
  EXPECT_LT(GetTickCount() - start, 15000u) << "the open was ended, not waited out";
  EXPECT_FALSE(device::WaitForBlockedHttpCalls(1, 0)) << "no call is left waiting";
  EXPECT_TRUE(m_server.WaitForClientCloses(1));
}

// A server that goes silent mid-stream: the device's refill waits for the
// next bytes while it holds the player's state. Ending the player (another
// file or address chosen) ends that wait instead of waiting it out.
TEST_F(HttpPlayback, EndingThePlayerEndsARefillThatWaitsOnAStalledServer) {
  HttpReply reply;
  reply.body = playertest::WavFile(Pcm(kRate, 2, 16), playertest::IndexedPcm(Pcm(kRate, 2, 16), kRate * 20));
  reply.silentAfter = 44 + kRate * 4 * 2;  // two seconds of sound, then nothing
  m_server.Serve("/stall.wav", reply);
  ASSERT_EQ(1, Open(m_server.Url("/stall.wav")));
  PlayAndWait();
  ASSERT_TRUE(device::WaitForBlockedHttpCalls(1, 20000)) << "the read waits on the server";
  Sleep(3000);  // what came is played; the refill waits for more
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, m_player->Release());
  m_player = nullptr;
  EXPECT_LT(GetTickCount() - start, 5000u) << "the refill's wait was ended, not waited out";
  EXPECT_FALSE(device::WaitForBlockedHttpCalls(1, 0)) << "no call is left waiting";
}

}  // namespace
