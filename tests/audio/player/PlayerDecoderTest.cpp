// The player against decoders that misbehave: lengths beyond the buffer,
// torn frames, successful reads of nothing, failed opens and bad formats.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/filters/BuiltinFilters.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/player/WavePlayer.h"
#include "audio/player/PlayerTestSupport.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/TestDevice.h"
#include "vocel/audio.h"

using playertest::Report;
using playertest::ReportLog;

namespace {

// Plays through a real player from a decoder that breaks one rule per case, and checks how the
// player reports it and which bytes reach a WAV file. The enum value picks the fault,
// ScriptedDecoder acts it out in Open or Read, and a DecoderCase row pairs it with the expected
// outcome. Calls on the player return before the work is done, so the test waits in the log for
// the open, play and end reports in turn before it reads the file.
enum class Misbehaviour { None, Overclaims, TornFrames, EmptySuccess, FailsOpen, BadFormat };

class ScriptedDecoder final : public Decoder {
 public:
  // The second argument is the number of Read calls that succeed before the source counts as
  // ended.
  ScriptedDecoder(Misbehaviour misbehaviour, int reads) : m_misbehaviour(misbehaviour), m_readsLeft(reads) {}
  ~ScriptedDecoder() override = default;

  // BadFormat still returns TRUE, so refusing a format with zero channels is left to the player.
  // FailsOpen returns before it touches the output structure.
  BOOL Open(Stream*, MediaInfo* out) override {
    if (m_misbehaviour == Misbehaviour::FailsOpen) return FALSE;
    out->format = playertest::Pcm(8000, 2, 16);
    if (m_misbehaviour == Misbehaviour::BadFormat) out->format.nChannels = 0;
    out->durationMs = 5000;
    return TRUE;
  }
  BOOL Read(AudioBuffer* buffer) override {
    // Started with 3, the calls see 3, 2 and 1 and succeed; the fourth sees 0 and fails, which
    // ends the source.
    if (m_readsLeft-- <= 0) return FALSE;
    // The fill stays within capacity even when the length is about to claim more, so only a caller
    // that believes the length can run past the buffer.
    memset(buffer->data, 0x5A, buffer->capacity);
    switch (m_misbehaviour) {
      case Misbehaviour::Overclaims: buffer->length = buffer->capacity + 5000; break;
      // With a buffer of 32000 bytes this gives 31997: 7999 whole 4-byte frames and one stray
      // byte.
      case Misbehaviour::TornFrames: buffer->length = buffer->capacity - 3; break;
      case Misbehaviour::EmptySuccess: buffer->length = 0; break;
      default: buffer->length = buffer->capacity; break;
    }
    return TRUE;
  }
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  void GetInfo(MediaInfo** out) override { *out = nullptr; }
  DWORD GetPosition(DWORD) override { return 0; }
  int Seek(DWORD, DWORD) override { return 0; }
  // The decoder lives on the test's stack, so a release must not delete it.
  void Release() override {}

 private:
  Misbehaviour m_misbehaviour;
  int m_readsLeft;
};

// Any stream will do: the scripted decoder never reads it.
class NullStream final : public Stream {
 public:
  HANDLE GetHandle() override { return reinterpret_cast<HANDLE>(1); }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void*, DWORD) override { return 0; }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  DWORD Write(const void*, DWORD) override { return 0; }
  DWORD Seek(LONG, DWORD) override { return 0; }
  DWORD Tell() override { return 0; }
  DWORD GetSize() override { return 0; }
  BOOL IsEof() override { return TRUE; }
  BOOL Query(DWORD, DWORD) override { return FALSE; }
  DWORD GetLastError() override { return 0; }
  void Release() override {}
  ~NullStream() override = default;
};

struct DecoderCase {
  const char* name;
  Misbehaviour misbehaviour;
  bool opens;
  bool plays;
  size_t playedBytes;  // checked when it plays
};

class PlayerDecoders : public ::testing::TestWithParam<DecoderCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateAllocator());
    m_outPath = testing_support::DeviceRoot() + "/out.wav";
    device::SetAudioOutput("wav:" + m_outPath);
    device::SetAudioClock("0");
  }
  // Output and clock are settings outside the fixture, so they are put back for whichever test
  // runs next.
  void TearDown() override {
    device::SetAudioOutput("");
    device::SetAudioClock("");
  }
  std::string m_outPath;
};

}  // namespace

TEST_P(PlayerDecoders, AreHeldToWholeFramesWithinTheirBuffers) {
  const DecoderCase& c = GetParam();
  CodecRegistry* registry = CreateCodecRegistry();
  ASSERT_NE(nullptr, registry);
  Player* player = CreateWavePlayer();
  ASSERT_TRUE(player->Init(registry, TRUE));
  ReportLog log;
  player->SetCallback(ReportLog::Callback, &log);
  NullStream stream;
  ScriptedDecoder decoder(c.misbehaviour, 3);
  // The call succeeds even for a decoder whose Open fails; the outcome arrives only in the open
  // report.
  ASSERT_TRUE(player->OpenStreamWithDecoder(&stream, &decoder));
  Report open;
  ASSERT_TRUE(log.WaitFor(kPlayerEventOpen, 1, &open));
  ASSERT_EQ(c.opens ? 1 : 0, open.result);
  if (!c.opens) {
    EXPECT_EQ(static_cast<DWORD>(IDS_ERR_OPEN_DECODER), TheErrorStack->GetLastCode());
  } else {
    ASSERT_TRUE(player->Play());
    Report play, end;
    ASSERT_TRUE(log.WaitFor(kPlayerEventPlay, 1, &play));
    EXPECT_EQ(c.plays ? 1 : 0, play.result);
    // The file is read only after the end report, when nothing more is being written. The report
    // also comes for EmptySuccess, where the play itself fails.
    ASSERT_TRUE(log.WaitFor(kPlayerEventStopOrEnd, 1, &end)) << log.Codes();
    const std::vector<BYTE> played = playertest::WavData(testing_support::ReadHostFile(m_outPath));
    EXPECT_EQ(c.playedBytes, played.size());
    EXPECT_EQ(0u, played.size() % 4) << "whole frames only";
  }
  // Zero means this was the last reference. The release has to come before the stream and the
  // decoder on the stack go out of scope.
  EXPECT_EQ(0, player->Release());
}

// One buffer is a second of audio, 32000 bytes, and the decoder fills three. Overclaims says 37000
// but is cut back to 32000, and TornFrames says 31997 but is rounded down to 31996, so the stray
// bytes are dropped per buffer and not carried into the next.
INSTANTIATE_TEST_SUITE_P(
    Player, PlayerDecoders,
    ::testing::Values(DecoderCase{"WellBehaved", Misbehaviour::None, true, true, 3 * 32000},
                      DecoderCase{"Overclaims", Misbehaviour::Overclaims, true, true, 3 * 32000},
                      DecoderCase{"TornFrames", Misbehaviour::TornFrames, true, true, 3 * 31996},
                      DecoderCase{"EmptySuccess", Misbehaviour::EmptySuccess, true, false, 0},
                      DecoderCase{"FailsOpen", Misbehaviour::FailsOpen, false, false, 0},
                      DecoderCase{"BadFormat", Misbehaviour::BadFormat, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });
