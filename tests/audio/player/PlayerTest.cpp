// The player on the file output back end with the test WAV decoder: what the
// output received against the source, the transport commands, their
// reports, bad input and a storm of commands from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/filters/BuiltinFilters.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/player/WavePlayer.h"
#include "foundation/Allocator.h"
#include "foundation/ErrorStack.h"
#include "audio/player/PlayerTestSupport.h"
#include "audio/player/WavOutputFixture.h"
#include "resources/resource.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/audio.h"
#include "windows.h"

using playertest::IndexedPcm;
using playertest::Pcm;
using playertest::Report;
using playertest::ReportLog;

namespace {

// Plays WAV sources whose frames carry their own index, so the captured output shows exactly which
// frames were heard and in what order. A test writes the source, opens it, sends transport
// commands and then compares reports, position and output. Commands are only queued for the
// player's worker thread, and their outcome comes back as reports in m_log, which is why tests
// wait for the nth report of a code. Under the manual clock the output moves only when the test
// advances it, which makes the frame counts exact.
constexpr WCHAR kSource[] = u"\\src.wav";
constexpr DWORD kRate = 8000;  // 16-bit stereo: 32000 bytes a second

class PlayerFixture : public playertest::WavOutputFixture {
 protected:
  // Returns the samples for comparison with the output. It uses EXPECT because a gtest ASSERT
  // can't be used in a function that returns a value.
  std::vector<BYTE> WriteSource(const WAVEFORMATEX& format, DWORD frames, const WCHAR* path = kSource) {
    std::vector<BYTE> pcm = IndexedPcm(format, frames);
    // Narrows the path one character at a time, which is right only for plain ASCII paths.
    std::string devicePath(path, path + std::char_traits<WCHAR>::length(path));
    EXPECT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(devicePath),
                                               playertest::WavFile(format, pcm)));
    return pcm;
  }

  // The source file must be written before this call. A true result from OpenFile only means that
  // the command was queued, so the report decides whether the open worked.
  void OpenSource(const WCHAR* path = kSource) {
    StartPlayer();
    ASSERT_TRUE(m_player->OpenFile(path));
    Report report;
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventOpen, 1, &report));
    ASSERT_EQ(1, report.result) << "open failed, error " << TheErrorStack->GetLastCode();
  }

  // Waits until the output device has played bytes in all.
  static bool WaitForPlayed(unsigned long long bytes) {
    // The unsigned difference taken below stays right even if the tick count wraps around during
    // the wait.
    const DWORD start = GetTickCount();
    while (device::AudioBytesPlayed() < bytes) {
      if (GetTickCount() - start > 30000) return false;
      Sleep(1);  // the driver moves the counter without telling anyone
    }
    return true;
  }

  // With the manual clock: lets the output play on, a second at a time,
  // until the end of output is reported (the driver's clock restarts
  // whenever its queue ran dry, so one big step is not enough).
  bool PlayOut(int ends = 1) {
    // The count asked for includes ends reported earlier in the test. 600 steps allow ten minutes
    // of audio, far more than these sources hold, so a player that never ends fails the test and
    // doesn't hang it.
    for (int step = 0; step < 600; ++step) {
      if (m_log.Has(kPlayerEventStopOrEnd, ends)) return true;
      device::AdvanceAudioClock(1000);
      m_log.WaitForChange(5);
    }
    return false;
  }

};

}  // namespace

struct SourceCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bits;
  DWORD frames;
};

class PlayerSources : public PlayerFixture, public ::testing::WithParamInterface<SourceCase> {};

// Runs one source to its natural end with no other command, so the output must match it byte for
// byte, including a last buffer that is only partly filled.
TEST_P(PlayerSources, OutputEqualsTheSourceAndTheEndIsReported) {
  const SourceCase& c = GetParam();
  const WAVEFORMATEX format = Pcm(c.rate, c.channels, c.bits);
  const std::vector<BYTE> source = WriteSource(format, c.frames);
  OpenSource();
  PlayAndWait();
  Report end;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1, &end)) << m_log.Codes();
  EXPECT_EQ(1, end.result);
  EXPECT_EQ(1, end.arg) << "the source ended";
  EXPECT_EQ(source, Output());
  // Reaching the end rewinds: the position is 0 again and the source stays open, ready for another
  // play.
  EXPECT_EQ(0u, m_player->GetPosition());
  EXPECT_EQ(kPlayerOpen | kPlayerStopped, m_player->GetState(FALSE));
}

// The odd frame counts leave a partly filled last buffer. Stereo16 is 24123 frames, three full
// buffers of 8000 and a rest of 123; Mono8 gives 22057 bytes, an odd number; ShorterThanABuffer
// has 400 bytes and doesn't fill even the first one.
INSTANTIATE_TEST_SUITE_P(Player, PlayerSources,
                         ::testing::Values(SourceCase{"Stereo16", kRate, 2, 16, kRate * 3 + 123},
                                           SourceCase{"Mono8", 11025, 1, 8, 11025 * 2 + 7},
                                           SourceCase{"Mono16", 11025, 1, 16, 11025 * 2 + 1},
                                           SourceCase{"Stereo8", 22050, 2, 8, 22050 / 2},
                                           SourceCase{"ShorterThanABuffer", kRate, 2, 16, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// The frame counts in the tests below rest on this geometry: two buffers of one second, so 16000
// frames are read ahead at 8000 Hz. A query code that is neither of the two gives 0.
TEST_F(PlayerFixture, ReportsBufferGeometry) {
  StartPlayer();
  EXPECT_EQ(1000, m_player->GetBufferInfo(kPlayerBufferMs));
  EXPECT_EQ(2, m_player->GetBufferInfo(kPlayerBufferCount));
  EXPECT_EQ(0, m_player->GetBufferInfo(3));
}

// One stop yields two reports with the same code: first from the device's thread when the output
// ends, then from the worker when the command is done. Tests that stop during playback must count
// both.
TEST_F(PlayerFixture, StopDuringPlaybackIsReportedByTheDeviceThenTheWorker) {
  // With the clock standing still, the five-second source can't end by itself before the stop
  // arrives.
  device::SetAudioClock("manual");
  WriteSource(Pcm(kRate, 2, 16), kRate * 5);
  OpenSource();
  PlayAndWait();
  EXPECT_EQ(kPlayerOpen | kPlayerPlaying, m_player->GetState(FALSE));
  ASSERT_TRUE(m_player->Stop());
  Report fromDevice, fromWorker;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1, &fromDevice));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 2, &fromWorker));
  EXPECT_EQ(1, fromDevice.result);
  EXPECT_EQ(0, fromDevice.arg) << "stopped, not ended";
  EXPECT_EQ(1, fromWorker.result);
  EXPECT_NE(fromDevice.threadId, fromWorker.threadId);
  EXPECT_EQ(0u, m_player->GetPosition());
  EXPECT_EQ(kPlayerOpen | kPlayerStopped, m_player->GetState(FALSE));

  // No output is running now, so only one more report follows, the third in all.
  ASSERT_TRUE(m_player->Stop());
  Report again;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 3, &again));
  EXPECT_EQ(1, again.result) << "stop while stopped seeks to 0";
}

// One second plays, the position moves to 5 s and play goes on from there. The second buffer,
// frames 8000 to 15999, was already queued at the pause and must not be heard.
TEST_F(PlayerFixture, PauseSeekPlayDiscardsTheQueuedAudio) {
  device::SetAudioClock("manual");
  const DWORD frames = kRate * 8;
  WriteSource(Pcm(kRate, 2, 16), frames);
  OpenSource();
  PlayAndWait();
  // Sets the played count back to zero so that the wait below measures this test's audio alone.
  device::ResetAudioCounters();
  device::AdvanceAudioClock(1000);
  // 8000 frames of 4 bytes, which is the first buffer exactly.
  ASSERT_TRUE(WaitForPlayed(kRate * 4));
  ASSERT_TRUE(m_player->Pause());
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPause, 1));
  EXPECT_LE(m_player->GetPosition(), 1000u) << "within one buffer of what played";
  ASSERT_TRUE(m_player->Seek(5000));
  Report seek;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventSeek, 1, &seek));
  EXPECT_EQ(1, seek.result);
  EXPECT_EQ(5000u, m_player->GetPosition());
  PlayAndWait();
  ASSERT_TRUE(PlayOut()) << m_log.Codes();

  const std::vector<DWORD> played = playertest::FrameIndexes(Output());
  // 8000 frames from before the pause and 64000 - 40000 = 24000 from after the seek, 32000
  // together.
  ASSERT_EQ(kRate + (frames - 5 * kRate), played.size());
  for (DWORD i = 0; i < played.size(); ++i) {
    // Output frame 7999 is source frame 7999, and output frame 8000 is source frame 40000.
    const DWORD expected = i < kRate ? i : 5 * kRate + (i - kRate);
    ASSERT_EQ(expected, played[i]) << "output frame " << i;
  }
}

// A stop ends the output a paused seek was waiting to replace; a later pause
// and play must resume the queued audio, not drop it for that old seek.
TEST_F(PlayerFixture, StopAfterAPausedSeekLeavesNoSeekPending) {
  device::SetAudioClock("manual");
  const DWORD frames = kRate * 4;
  WriteSource(Pcm(kRate, 2, 16), frames);
  OpenSource();
  PlayAndWait();
  // The clock hasn't been advanced, so nothing of this first run reaches the output and the final
  // comparison can start at frame 0.
  ASSERT_TRUE(m_player->Pause());
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPause, 1));
  ASSERT_TRUE(m_player->Seek(3000));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventSeek, 1));
  ASSERT_TRUE(m_player->Stop());
  // Waits for the second report, the worker's, so that the stop is complete before play is sent
  // again.
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 2));
  PlayAndWait();
  ASSERT_TRUE(m_player->Pause());
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPause, 2));
  PlayAndWait();
  // The stop already gave two end reports, so the natural end is the third.
  ASSERT_TRUE(PlayOut(3)) << m_log.Codes();

  const std::vector<DWORD> played = playertest::FrameIndexes(Output());
  // The source must come out complete. Had the old seek still been pending, the second play would
  // have dropped the queued buffers and their frames would be missing here.
  ASSERT_EQ(frames, played.size());
  for (DWORD i = 0; i < played.size(); ++i) ASSERT_EQ(i, played[i]) << "output frame " << i;
}

// Fast-forward gives up the queued audio and then keeps one source frame of four.
TEST_F(PlayerFixture, FastForwardPlaysOneFrameInFour) {
  device::SetAudioClock("manual");
  const DWORD frames = kRate * 6;
  WriteSource(Pcm(kRate, 2, 16), frames);
  OpenSource();
  PlayAndWait();
  ASSERT_TRUE(m_player->FastForward(TRUE));
  Report report;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventFastForward, 1, &report));
  EXPECT_EQ(1, report.result);
  EXPECT_EQ(1, report.arg);
  EXPECT_EQ(kPlayerOpen | kPlayerFastForwarding, m_player->GetState(FALSE));
  // The position follows what has been read, not what was heard: two buffers were read, none was
  // played.
  EXPECT_EQ(2000u, m_player->GetPosition()) << "the two queued seconds were skipped";
  ASSERT_TRUE(PlayOut()) << m_log.Codes();

  // Nothing had played when fast-forward began; it starts after the two
  // buffers read ahead.
  const std::vector<DWORD> played = playertest::FrameIndexes(Output());
  // (48000 - 16000) / 4 = 8000 frames. Output frame 0 is source frame 16000, output frame 1 is
  // 16004, and the last is 16000 + 4 * 7999 = 47996.
  ASSERT_EQ((frames - 2 * kRate) / 4, played.size());
  for (DWORD i = 0; i < played.size(); ++i) ASSERT_EQ(2 * kRate + 4 * i, played[i]) << "output frame " << i;
}

// Rewinding makes no sound; the position counts back while the output is held, and turning it off
// plays on from the position reached. How far it gets depends on real time, so the test checks
// bounds and continuity, not a fixed frame.
TEST_F(PlayerFixture, RewindPausesAndResumesWhereItCountedBackTo) {
  device::SetAudioClock("manual");
  const DWORD frames = kRate * 6;
  WriteSource(Pcm(kRate, 2, 16), frames);
  OpenSource();
  PlayAndWait();
  device::ResetAudioCounters();
  device::AdvanceAudioClock(2000);
  // Both buffers read ahead have been heard by now, so the first 16000 output frames are known
  // exactly.
  ASSERT_TRUE(WaitForPlayed(2 * kRate * 4));
  ASSERT_TRUE(m_player->Rewind(TRUE));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventRewind, 1));
  EXPECT_EQ(kPlayerOpen | kPlayerRewinding, m_player->GetState(FALSE));
  // It may already have counted back, so only the upper bound is certain.
  EXPECT_LE(m_player->GetPosition(), 2000u);
  ASSERT_TRUE(m_player->Rewind(FALSE));
  Report off;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventRewind, 2, &off));
  EXPECT_EQ(1, off.result);
  EXPECT_EQ(0, off.arg);
  EXPECT_EQ(kPlayerOpen | kPlayerPlaying, m_player->GetState(FALSE)) << "rewind off resumes playing";
  ASSERT_TRUE(PlayOut()) << m_log.Codes();

  const std::vector<DWORD> played = playertest::FrameIndexes(Output());
  // Also guards the read of played[2 * kRate] below, which needs at least one frame after the
  // rewind.
  ASSERT_GT(played.size(), 2 * kRate);
  for (DWORD i = 0; i < 2 * kRate; ++i) ASSERT_EQ(i, played[i]);
  // The first frame after the rewind. If it is 15900, say, the next output frames must be 15901,
  // 15902 and so on, up to the source's last frame, 47999.
  const DWORD resumedAt = played[2 * kRate];
  EXPECT_LE(resumedAt, 2 * kRate) << "resumed at or before where it was";
  for (size_t i = 2 * kRate; i < played.size(); ++i)
    ASSERT_EQ(resumedAt + (i - 2 * kRate), played[i]) << "contiguous after the rewind";
  EXPECT_EQ(frames - 1, played.back());
}

TEST_F(PlayerFixture, FastForwardWhilePausedMovesThePositionAndSeeksThereWhenTurnedOff) {
  device::SetAudioClock("manual");
  WriteSource(Pcm(kRate, 2, 16), kRate * 6);
  OpenSource();
  PlayAndWait();
  ASSERT_TRUE(m_player->Pause());
  // The pause report isn't awaited, because the worker takes commands in the order they were sent.
  ASSERT_TRUE(m_player->FastForward(TRUE));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventFastForward, 1));
  EXPECT_EQ(kPlayerOpen | kPlayerPaused, m_player->GetState(FALSE)) << "no sound, still paused";
  // Read once and kept, since the position goes on moving until fast-forward is turned off.
  const DWORD moving = m_player->GetPosition();
  EXPECT_LE(moving, 6000u) << "clamped to the duration";
  ASSERT_TRUE(m_player->FastForward(FALSE));
  Report off;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventFastForward, 2, &off));
  EXPECT_EQ(1, off.result);
  EXPECT_EQ(kPlayerOpen | kPlayerPaused, m_player->GetState(FALSE));
  // Turning it off seeks to the position reached by then, which can't lie before the one read
  // earlier.
  EXPECT_GE(m_player->GetPosition(), moving);
}

TEST_F(PlayerFixture, ClosingDuringPlaybackEndsTheOutputFirst) {
  device::SetAudioClock("manual");
  WriteSource(Pcm(kRate, 2, 16), kRate * 5);
  OpenSource();
  PlayAndWait();
  ASSERT_TRUE(m_player->FastForward(TRUE));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventFastForward, 1));
  // Message 1027 makes the worker close its source. It goes straight into the thread's queue,
  // which surely exists because the worker has already answered commands.
  ASSERT_TRUE(PostThreadMessageW(m_player->WorkerThreadId(), 1027, 0, 0));
  Report close;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventClose, 1, &close));
  EXPECT_EQ(1, close.result);
  const std::vector<Report> reports = m_log.All();
  ASSERT_GE(reports.size(), 2u);
  // The close report is the newest, so the one just before it must be the end of the output.
  // Closing in the opposite order would take the source away from an output still in use.
  EXPECT_EQ(kPlayerEventStopOrEnd, reports[reports.size() - 2].code) << "the output ended before the close";
  EXPECT_EQ(0u, m_player->GetState(FALSE));
  ASSERT_TRUE(m_player->Play());
  Report play;
  // The second play report; the first came from PlayAndWait.
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPlay, 2, &play));
  EXPECT_EQ(0, play.result) << "nothing to play";
}

namespace {

// Holds the worker inside the open report until released.
struct Gate {
  // A manual-reset event that starts unsignalled. Once set it stays set, so a later open report
  // would pass without waiting.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ReportLog* log = nullptr;
  ~Gate() { CloseHandle(release); }
  static int Callback(Player* player, int code, int result, int arg, void* user) {
    Gate* gate = static_cast<Gate*>(user);
    // Logs before it blocks; otherwise the test couldn't see the open report that tells it the
    // worker is held.
    ReportLog::Callback(player, code, result, arg, gate->log);
    // The callback runs on the worker, so nothing it has queued is handled meanwhile. The limit of
    // 30 s keeps a failed test from hanging.
    if (code == kPlayerEventOpen) WaitForSingleObject(gate->release, 30000);
    return 1;
  }
};

}  // namespace

// While the gate holds the worker, play, seek, a second open, close and another play pile up in
// its queue. A close makes the first three pointless, so they are dropped without a report.
TEST_F(PlayerFixture, AQueuedCloseDropsTheCommandsBeforeIt) {
  WriteSource(Pcm(kRate, 2, 16), kRate * 3);
  StartPlayer();
  Gate gate;
  gate.log = &m_log;
  // Must be set before OpenFile, because the gate closes on the open report.
  m_player->SetCallback(Gate::Callback, &gate);
  ASSERT_TRUE(m_player->OpenFile(kSource));
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventOpen, 1));
  ASSERT_TRUE(m_player->Play());
  ASSERT_TRUE(m_player->Seek(1000));
  ASSERT_TRUE(m_player->OpenFile(u"\\other.wav"));  // its copied path must be freed
  ASSERT_TRUE(PostThreadMessageW(m_player->WorkerThreadId(), 1027, 0, 0));
  ASSERT_TRUE(m_player->Play());  // after the close: kept
  // From here on the worker finds the whole queue at once, which is what lets it see the close
  // behind the older commands.
  SetEvent(gate.release);
  Report play;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPlay, 1, &play));
  std::string codes;
  for (const Report& report : m_log.All()) codes += std::to_string(report.code);
  // Open is code 1, close 2 and play 3. A 3 ahead of the 2, a second 1 or an 8 for the seek would
  // mean that a dropped command was carried out.
  EXPECT_EQ("123", codes) << "open, close, then the play posted after the close";
  EXPECT_EQ(0, play.result);
  // The gate is a local and is destroyed before the fixture's player, so the callback must not
  // point at it any longer.
  m_player->SetCallback(ReportLog::Callback, &m_log);  // the gate goes before the player
}

// GetState(FALSE) answers only after the commands sent before it are done, so this test needs no
// waiting for reports.
TEST_F(PlayerFixture, SynchronisedStateReflectsEveryCommandPostedBefore) {
  device::SetAudioClock("manual");
  WriteSource(Pcm(kRate, 2, 16), kRate * 3);
  StartPlayer();
  ASSERT_TRUE(m_player->OpenFile(kSource));
  EXPECT_EQ(kPlayerOpen | kPlayerStopped, m_player->GetState(FALSE));
  ASSERT_TRUE(m_player->Play());
  ASSERT_TRUE(m_player->Pause());
  EXPECT_EQ(kPlayerOpen | kPlayerPaused, m_player->GetState(FALSE));
  ASSERT_TRUE(m_player->Rewind(TRUE));
  EXPECT_EQ(kPlayerOpen | kPlayerRewinding, m_player->GetState(FALSE));
  // The call above has already settled the queue, so both forms must agree.
  EXPECT_EQ(kPlayerOpen | kPlayerRewinding, m_player->GetState(TRUE));
}

TEST_F(PlayerFixture, ASourceCutShortWhilePlayingEndsCleanly) {
  device::SetAudioClock("manual");
  const DWORD frames = kRate * 30;
  const std::vector<BYTE> source = WriteSource(Pcm(kRate, 2, 16), frames);
  OpenSource();
  // Skipping the wait would let the cut happen before the player has opened the file with its full
  // length.
  PlayAndWait();
  // The file loses most of its data while it plays.
  const std::string whole = testing_support::ReadHostFile(testing_support::HostPath("\\src.wav"));
  // Keeps 500000 of about 960000 bytes, which is roughly 15 of the 30 seconds.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\src.wav"), whole.substr(0, 500000)));
  ASSERT_TRUE(PlayOut()) << m_log.Codes();
  Report end;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1, &end));
  // Data that runs out early counts as the source ending, not as a stop.
  EXPECT_EQ(1, end.arg);
  const std::vector<DWORD> played = playertest::FrameIndexes(Output());
  // Only bounds are checked: fewer frames than the full 240000, but at least the 16000 that were
  // queued before the cut.
  EXPECT_LT(played.size(), frames);
  EXPECT_GE(played.size(), 2 * kRate);
  for (DWORD i = 0; i < played.size(); ++i) ASSERT_EQ(i, played[i]) << "what played is the source's beginning";
}

// ---- Bad input ------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* file;         // device path written before the open, or null
  const char* contents;     // "wav" for a good source, else raw bytes
  const WCHAR* open;        // path given to OpenFile
  const char* output;       // output back end
  bool seekBeyondEnd;
  int failingCode;          // the report that fails
  DWORD errorId;            // newest record on the error stack (0 = none)
};

class PlayerFailures : public PlayerFixture, public ::testing::WithParamInterface<FailureCase> {};

// A failure shows up either at open or at play. Open failures end the test early; the other cases
// must open properly first and then fail in the report named by failingCode.
TEST_P(PlayerFailures, FailAsReportedWithTheirErrorIds) {
  const FailureCase& c = GetParam();
  if (c.file != nullptr) {
    if (std::string(c.contents) == "wav") {
      const std::string path = c.file;
      const std::vector<BYTE> pcm = IndexedPcm(Pcm(kRate, 2, 16), kRate);
      ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(path), playertest::WavFile(Pcm(kRate, 2, 16), pcm)));
    } else {
      ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(c.file), c.contents));
    }
  }
  // Replaces the fixture's output and has to happen before the player starts to use it. Null keeps
  // the WAV output.
  if (c.output != nullptr) device::SetAudioOutput(c.output);
  StartPlayer();
  ASSERT_TRUE(m_player->OpenFile(c.open));
  Report report;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventOpen, 1, &report));
  if (c.failingCode == kPlayerEventOpen) {
    EXPECT_EQ(0, report.result);
    EXPECT_EQ(c.errorId, TheErrorStack->GetLastCode());
    EXPECT_EQ(0u, m_player->GetState(FALSE)) << "a failed open holds nothing";
    return;
  }
  ASSERT_EQ(1, report.result);
  if (c.seekBeyondEnd) {
    ASSERT_TRUE(m_player->Seek(600000));
    // The result of the seek is not checked here, because seeking beyond the end is accepted and
    // it is the play that must fail.
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventSeek, 1));
  }
  ASSERT_TRUE(m_player->Play());
  ASSERT_TRUE(m_log.WaitFor(c.failingCode, 1, &report));
  EXPECT_EQ(0, report.result);
  EXPECT_EQ(c.errorId, TheErrorStack->GetLastCode());
  // A failed play keeps the source open and stopped, unlike a failed open, which leaves state 0.
  EXPECT_EQ(kPlayerOpen | kPlayerStopped, m_player->GetState(FALSE));
}

// NoDecoder holds a good WAV under the name a.xyz, while GarbageFile holds junk named bad.wav: the
// first finds no decoder and the second finds one that can't open it, so the choice goes by
// extension and not by content. NoSoundDevice opens without trouble, since the device is needed
// only for playing.
INSTANTIATE_TEST_SUITE_P(
    Player, PlayerFailures,
    ::testing::Values(
        FailureCase{"MissingFile", nullptr, nullptr, u"\\none.wav", nullptr, false, kPlayerEventOpen,
                    IDS_ERR_FILE_MISSING},
        FailureCase{"NoDecoder", "\\a.xyz", "wav", u"\\a.xyz", nullptr, false, kPlayerEventOpen, IDS_ERR_NO_DECODER},
        FailureCase{"GarbageFile", "\\bad.wav", "RIFF....junkjunkjunk", u"\\bad.wav", nullptr, false,
                    kPlayerEventOpen, IDS_ERR_OPEN_DECODER},
        FailureCase{"NoSoundDevice", "\\a.wav", "wav", u"\\a.wav", "none", false, kPlayerEventPlay,
                    IDS_ERR_OPEN_SOUND_DEVICE},
        FailureCase{"SeekBeyondTheEnd", "\\a.wav", "wav", u"\\a.wav", nullptr, true, kPlayerEventPlay, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The output is started before the first read finds no data, so it has to be ended again. The
// failed play is reported last, when that is done.
TEST_F(PlayerFixture, PlayWithNoDataEndsTheOutputBeforeReportingFailure) {
  WriteSource(Pcm(kRate, 2, 16), kRate);
  OpenSource();
  ASSERT_TRUE(m_player->Seek(600000));
  ASSERT_TRUE(m_player->Play());
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventPlay, 1));
  std::string codes;
  for (const Report& report : m_log.All()) codes += std::to_string(report.code) + std::to_string(report.result) + std::to_string(report.arg) + " ";
  // A group is code, result and argument: 110 is the open, 810 the seek, 510 the output's end with
  // argument 0 because it was stopped, and 300 the failed play.
  EXPECT_EQ("110 810 510 300 ", codes);
}

// ---- Two threads ----------------------------------------------------------

namespace {

struct StormArgs {
  Player* player;
  unsigned seed;
};

// Sends 300 commands in an order fixed by the seed, so the two threads repeat their own sequences
// from run to run and only their interleaving varies. None of the commands opens or closes a
// source.
DWORD WINAPI Storm(void* parameter) {
  StormArgs* args = static_cast<StormArgs*>(parameter);
  unsigned state = args->seed;
  for (int i = 0; i < 300; ++i) {
    // A linear congruential generator; the unsigned overflow is intended and wraps by definition.
    state = state * 1103515245u + 12345u;
    // Uses the upper bits, because the low bits of such a generator repeat quickly. Seed 1 gives
    // state 1103527590, whose upper half is 16838, and 16838 % 11 = 8, so that thread begins with
    // GetState.
    const unsigned pick = (state >> 16) % 11;
    Player* player = args->player;
    switch (pick) {
      case 0: player->Play(); break;
      case 1: player->Pause(); break;
      case 2: player->Stop(); break;
      // Reaches up to 11999 ms in a source of 10 s, so some seeks go past the end.
      case 3: player->Seek((state >> 8) % 12000); break;
      case 4: player->FastForward(TRUE); break;
      case 5: player->FastForward(FALSE); break;
      case 6: player->Rewind(TRUE); break;
      case 7: player->Rewind(FALSE); break;
      case 8: player->GetState(FALSE); break;
      case 9: player->GetPosition(); break;
      default: player->SetVolume(state & 0xFFFF); break;
    }
  }
  return 0;
}

}  // namespace

TEST_F(PlayerFixture, CommandStormFromTwoThreadsLeavesAConsistentPlayer) {
  device::SetAudioClock("50");
  WriteSource(Pcm(kRate, 2, 16), kRate * 10);
  OpenSource();
  StormArgs first = {m_player, 1}, second = {m_player, 2};
  HANDLE threads[2] = {CreateThread(nullptr, 0, Storm, &first, 0, nullptr),
                       CreateThread(nullptr, 0, Storm, &second, 0, nullptr)};
  // The arguments live on this stack, so both threads must have finished before the test goes on.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, 60000));
  CloseHandle(threads[0]);
  CloseHandle(threads[1]);
  // Works off what the storm left in the queue, so the state and the log are settled when they are
  // checked. The source must still be open.
  const DWORD state = m_player->GetState(FALSE);
  EXPECT_NE(0u, state & kPlayerOpen);
  for (const Report& report : m_log.All()) {
    EXPECT_TRUE(report.code >= 1 && report.code <= 8) << report.code;
    EXPECT_TRUE(report.result == 0 || report.result == 1) << report.result;
  }
  // Releasing the last reference closes the source, which adds one more report. The log belongs to
  // the fixture and can still be read afterwards.
  EXPECT_EQ(0, m_player->Release());
  // The object is gone, so the fixture must not keep a pointer to it.
  m_player = nullptr;
  const std::vector<Report> reports = m_log.All();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(kPlayerEventClose, reports.back().code) << "the last reference closes on the worker";
}

TEST_F(PlayerFixture, OpeningWhileASourceIsOpenFailsAndKeepsTheSource) {
  WriteSource(Pcm(kRate, 2, 16), kRate);
  OpenSource();
  ASSERT_TRUE(m_player->OpenFile(kSource));
  Report second;
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventOpen, 2, &second));
  EXPECT_EQ(0, second.result);
  EXPECT_EQ(kPlayerOpen | kPlayerStopped, m_player->GetState(FALSE));
  // The first source must still be playable to its end, which shows that the refused open didn't
  // disturb it.
  PlayAndWait();
  ASSERT_TRUE(m_log.WaitFor(kPlayerEventStopOrEnd, 1));
}

// GetPosition takes no lock while the worker opens and closes sources, each
// open replacing the skip filter whose ratio scales a fast-forward's time.
TEST_F(PlayerFixture, PositionIsReadWhileTheWorkerReplacesTheSkipFilter) {
  const DWORD frames = kRate / 2;
  WriteSource(Pcm(kRate, 2, 16), frames);
  StartPlayer();
  std::atomic<bool> done{false};
  std::atomic<DWORD> highest{0};
  std::thread reader([&] {
    while (!done) {
      const DWORD position = m_player->GetPosition();
      // Only this thread writes the value, so comparing and then storing needs no atomic exchange.
      if (position > highest) highest = position;
    }
  });
  // The log keeps the reports of earlier rounds, so round n waits for the nth open, fast-forward
  // and close.
  for (int round = 1; round <= 20; ++round) {
    ASSERT_TRUE(m_player->OpenFile(kSource));
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventOpen, round));
    ASSERT_TRUE(m_player->FastForward(TRUE));  // stopped: the position display moves
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventFastForward, round));
    ASSERT_TRUE(PostThreadMessageW(m_player->WorkerThreadId(), 1027, 0, 0));  // close
    ASSERT_TRUE(m_log.WaitFor(kPlayerEventClose, round));
  }
  // Must come before the join, or the reader would loop forever.
  done = true;
  reader.join();
  // 4000 frames at 8000 Hz last 500 ms. A position scaled by a ratio from a filter being replaced
  // could show up as a larger value.
  EXPECT_LE(highest.load(), 500u) << "never beyond the source's duration";
}
