// The transport controller against a fake recorder and player: each case is
// a sequence of user actions and engine events, checked step by step for
// the commands the engine got, the events handled, the beeps, the timers,
// the pending action, the LED and the files on disk.

#include "app/transport/TransportController.h"

#include <gtest/gtest.h>
#include <vocel/deviceled.h>
#include <vocel/power.h>

#include <string>
#include <vector>

#include "app/transport/TransportFakes.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/NullEncoder.h"
#include "audio/filters/NoiseFilter.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/TestPlugins.h"

namespace {

using device::LedState;
using transport_test::TakeLog;

// What a step can do. Act turns each value into a call on the controller or on the fakes. The
// meaning of arg depends on the value: milliseconds, a flag or seconds. Actions whose note doesn't
// mention arg ignore it.
enum class Action {
  RecordKey,   // ToggleRecordPause
  StopKey,     // Stop
  PlayKey,     // TogglePlayPause
  Advance,     // the recording clock runs arg ms
  Fail,        // the recording fails (full card)
  Pull,        // the recording's card is pulled: it fails, its file stays hidden
  End,         // the player reaches the end of the file
  Quiet,       // the recording's chain keeps nothing of what is captured
  Fire,        // the timer of arg ms elapses
  Exit,        // StoreVolume, as the main window closes
  Open,        // StartPlaying song.wav, started when arg is 1
  Request,     // StartRecording with start and maxSeconds = arg
  Prepare,     // StartRecording without start, maxSeconds = arg
  Call,        // StartRecording of a call, with start
};

// One row of a sequence: what is done, and what must hold once the resulting events are handled.
// pending and led are read after the pump, so they describe the settled state, not the one right
// after the call.
struct Step {
  Action action;
  DWORD arg;
  // The entries of this step alone, in the order they happened, joined by "; ". The comparison is
  // exact, so an extra command or a swapped pair fails the step, and an empty string demands that
  // nothing was logged, as for most Advance rows.
  std::string log;
  PendingAction pending;
  LedState led;
};

// A named list of steps run in order on one fresh fixture, so each step starts from the state the
// previous one left. The name becomes the test's suffix, so it must be unique and made of letters,
// digits or underscores.
struct SequenceCase {
  const char* name;
  std::vector<Step> steps;
  // Written to the live monitor setting before the first step. Rows that leave it out get 0, and
  // then no "mon" entries are expected in their logs.
  DWORD liveMonitor = 0;
};

// Recording starts in two stages: the recorder is opened first, and the begin beep and the start
// follow only when its open event is handled. The keep-awake timer is set last, once the start
// event has arrived.
const char kRecordFromIdle[] =
    "rec open Recording.mp3; ev rec opening; ev rec open; beep begin; rec start; ev rec start; timer keep-awake";
// The player is told to open the file before the recorder's close event is handled, so the two
// transitions overlap. The keep-awake timer is killed only after that close, which is why it
// appears between the two events.
const char kStoppedAndOpened[] =
    "beep end; rec kept; play open Recording.mp3; ev rec close; kill keep-awake; ev play open";

constexpr PendingAction kNone = PendingAction::None;
constexpr LedState kOff = LedState::Off;
// In this table the LED blinks only while a recording is running. A paused or merely prepared
// recording expects it off, and so does playback.
constexpr LedState kBlink = LedState::Blink;

// In the limit cases, "timer max N" has N as the smaller of 1000 and the milliseconds still to be
// captured. With a 60 s limit and 59500 ms captured, N is 500. While paused at 9500 of 10000 ms,
// the count stands still and the timer is set to 500 again. The limit of 3000000 s is 3000000000
// ms, more than a signed 32-bit number holds; the two advances, 2147483647 and 852516353, add up
// to exactly that.
const SequenceCase kSequences[] = {
    {"RecordKeyWhenIdleStartsANewRecording", {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink}}},
    {"RecordKeyPausesAndResumesWithoutABeep",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::RecordKey, 0, "rec pause; ev rec pause", kNone, kOff},
      {Action::RecordKey, 0, "rec start; ev rec start", kNone, kBlink}}},
    {"RecordKeyWhilePlayingClosesThePlayerWithoutStop",
     {{Action::Open, 1, "play open song.wav; ev play open; play play; ev play play; timer keep-awake", kNone, kOff},
      {Action::RecordKey, 0,
       "play close; rec open Recording.mp3; ev rec opening; ev play close; ev rec open; beep begin; rec start; "
       "ev rec start",
       kNone, kBlink}}},
    {"StopKeyEndsTheRecordingAndOpensIt",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::Advance, 3000, "", kNone, kBlink},
      {Action::StopKey, 0, kStoppedAndOpened, kNone, kOff}}},
    {"StopKeyOnAnEmptyRecordingDiscardsIt",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::StopKey, 0, "rec deleted; ev rec close; kill keep-awake", PendingAction::RecordOpen, kOff}}},
    {"PlayKeyWhileRecordingStopsAndPlaysIt",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::Advance, 2000, "", kNone, kBlink},
      {Action::PlayKey, 0,
       "beep end; rec kept; play open Recording.mp3; ev rec close; kill keep-awake; ev play open; play play; "
       "ev play play; timer keep-awake",
       kNone, kOff}}},
    {"PlayKeyOnAnEmptyRecordingPlaysNothing",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::PlayKey, 0, "rec deleted; result 0; ev rec close; kill keep-awake", PendingAction::PlayStart, kOff}}},
    {"PlayKeyPlaysAndPausesAndStopKeyStops",
     {{Action::Open, 0, "play open song.wav; ev play open", kNone, kOff},
      {Action::PlayKey, 0, "play play; ev play play; timer keep-awake", kNone, kOff},
      {Action::PlayKey, 0, "play pause; ev play pause", PendingAction::PlayStart, kOff},
      {Action::StopKey, 0, "play stop; ev play stop; kill keep-awake", kNone, kOff}}},
    {"EndOfFileWithoutANextFileStops",
     {{Action::Open, 1, "play open song.wav; ev play open; play play; ev play play; timer keep-awake", kNone, kOff},
      {Action::End, 0, "ev play stop end; kill keep-awake", kNone, kOff}}},
    {"MaximumLengthStopsAndOpensTheRecording",
     {{Action::Request, 60, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Fire, 1000, "kill max 1000; timer max 1000", kNone, kBlink},
      {Action::Advance, 60000, "", kNone, kBlink},
      {Action::Fire, 1000, "kill max 1000; beep end; rec kept; play open Recording.mp3; ev rec close; "
                            "kill keep-awake; ev play open",
       kNone, kOff}}},
    {"MaximumLengthHoldsForARecordingStartedLater",
     {{Action::Prepare, 5, "rec open Recording.mp3; ev rec opening; ev rec open", kNone, kOff},
      {Action::RecordKey, 0, "beep begin; rec start; ev rec start; timer keep-awake; timer max 1000", kNone, kBlink}}},
    {"MaximumLengthBeyondOneTimerWaitsInSteps",
     {{Action::Request, 3000000, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Advance, 2147483647, "", kNone, kBlink},
      {Action::Fire, 1000, "kill max 1000; timer max 1000", kNone, kBlink},
      {Action::Advance, 852516353, "", kNone, kBlink},
      {Action::Fire, 1000, std::string("kill max 1000; ").append(kStoppedAndOpened), kNone, kOff}}},
    // The limit is audio captured: a timer that ends before the audio does
    // (audio that runs slower than the timers) waits for what is missing.
    {"MaximumLengthCountsTheAudioCaptured",
     {{Action::Request, 60, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Advance, 59500, "", kNone, kBlink},
      {Action::Fire, 1000, "kill max 1000; timer max 500", kNone, kBlink},
      {Action::Advance, 500, "", kNone, kBlink},
      {Action::Fire, 500, std::string("kill max 500; ").append(kStoppedAndOpened), kNone, kOff}}},
    // Audio that runs faster than the timers: the recording ends within a
    // second of its limit, not when the limit's span has passed in real time.
    {"MaximumLengthEndsSoonAfterFastAudioReachesIt",
     {{Action::Request, 1200, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Advance, 1200000, "", kNone, kBlink},
      {Action::Fire, 1000, std::string("kill max 1000; ").append(kStoppedAndOpened), kNone, kOff}}},
    // What the chain drops counts too: a recording that keeps nothing (the
    // voice activation in a quiet room) stops at its limit, and is discarded.
    {"MaximumLengthCountsWhatTheChainDrops",
     {{Action::Request, 60, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Quiet, 0, "", kNone, kBlink},
      {Action::Advance, 60000, "", kNone, kBlink},
      {Action::Fire, 1000, "kill max 1000; rec deleted; ev rec close; kill keep-awake", PendingAction::RecordOpen,
       kOff}}},
    {"MaximumLengthDoesNotCountAPause",
     {{Action::Request, 10, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Advance, 9500, "", kNone, kBlink},
      {Action::RecordKey, 0, "rec pause; ev rec pause", kNone, kOff},
      {Action::Fire, 1000, "kill max 1000; timer max 500", kNone, kOff},
      {Action::Fire, 500, "kill max 500; timer max 500", kNone, kOff},
      {Action::RecordKey, 0, "rec start; ev rec start", kNone, kBlink},
      {Action::Advance, 500, "", kNone, kBlink},
      {Action::Fire, 500, std::string("kill max 500; ").append(kStoppedAndOpened), kNone, kOff}}},
    {"AFailedRecordingKeepsWhatItGotAndOpensIt",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::Advance, 2000, "", kNone, kBlink},
      {Action::Fail, 0,
       "rec kept; ev rec close 0; beep end; play open Recording.mp3; kill keep-awake; ev play open", kNone, kOff}}},
    {"ARecordingWhoseCardWasPulledIsClosedNotOpened",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::Advance, 2000, "", kNone, kBlink},
      {Action::Pull, 0, "rec left hidden; ev rec close 0; kill keep-awake", kNone, kOff}}},
    {"AFailedLimitedRecordingDropsItsTimer",
     {{Action::Request, 60, std::string(kRecordFromIdle).append("; timer max 1000"), kNone, kBlink},
      {Action::Advance, 2000, "", kNone, kBlink},
      {Action::Fail, 0,
       "rec kept; ev rec close 0; beep end; play open Recording.mp3; kill max 1000; kill keep-awake; "
       "ev play open",
       kNone, kOff},
      {Action::Fire, 1000, "result 0", kNone, kOff}}},
    {"ExitKeepsTheRecordingWithoutTheEndBeep",
     {{Action::RecordKey, 0, kRecordFromIdle, kNone, kBlink},
      {Action::Advance, 1000, "", kNone, kBlink},
      {Action::Exit, 0, "rec kept; ev rec close; kill keep-awake", kNone, kOff}}},
    {"ACallRecordsWithoutBeeps",
     {{Action::Call, 0, "rec open Call-AnnLee.mp3; ev rec opening; ev rec open; rec start; ev rec start; "
                        "timer keep-awake",
       kNone, kBlink},
      {Action::Advance, 1000, "", kNone, kBlink},
      {Action::StopKey, 0, "rec kept; play open Call-AnnLee.mp3; ev rec close; kill keep-awake; ev play open", kNone,
       kOff}}},
    {"LiveMonitorRunsWhileNothingPlays",
     {{Action::Open, 0, "play open song.wav; ev play open; mon open; mon start", kNone, kOff},
      {Action::PlayKey, 0, "mon stop; play play; ev play play; timer keep-awake", kNone, kOff},
      {Action::StopKey, 0, "play stop; ev play stop; kill keep-awake; mon open; mon start", kNone, kOff}},
     1},
};

// True for files and folders alike, which lets the date folder be checked with it too. Any failure
// to read the attributes counts as not existing.
bool Exists(const std::u16string& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Owns the engine, the path and the controller for one test. Act performs an action without
// handling its events, while Run also pumps them and returns the log. Tests that need events to
// stay queued between two actions call Act directly.
class TransportFixture : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so the controller already exists when the settings are
  // loaded. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    using testing_support::RegisterComponent;
    // The encoders differ in display name and file extension. The format tests look them up by
    // either one and expect the extension on the recording's file name.
    ASSERT_TRUE(RegisterComponent({u"Mp3", u"\\none.dll", u"MP3 encoder", u"mp3", 4}));
    ASSERT_TRUE(RegisterComponent({u"Wav", u"\\none.dll", u"WAV encoder", u"wav", 4}));
    ASSERT_TRUE(RegisterComponent({u"Ogg", u"\\none.dll", u"OGG encoder", u"ogg", 4}));
    // CreateDirectoryW fails when the folder already exists, so this also requires that each test
    // starts without a \Rec left by another.
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    HANDLE song = CreateFileW(u"\\Rec\\song.wav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE rather than null, so a null check
    // would let a failed creation through.
    ASSERT_NE(INVALID_HANDLE_VALUE, song);
    CloseHandle(song);
    // Must come before the settings below, which are written on top of what it loads.
    ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\TransportTest"));  // every setting at its default
    TheSettings.SetString(kSettingRecDir, u"\\Rec");
    // With the caller name Ann;;Lee that Act passes, this pattern yields Call-AnnLee, the name the
    // call cases expect.
    TheSettings.SetString(kSettingPhoneFileName, u"Call-%F%L");
    // Both beeps are switched on so that their absence means something: a call, an empty recording
    // and an exit expect no end beep although the setting asks for one.
    TheSettings.SetDword(kSettingBeepBegin, 1);
    TheSettings.SetDword(kSettingBeepEnd, 1);
    TheSettings.SetDword(kSettingFlashLED, 1);
    TheSettings.SetDword(kSettingLiveMonitor, 0);
    // Ties the fakes to this test's own engine and controller; done last, when the folder, the
    // song and the settings are in place.
    transport_test::Connect(&m_engine, &m_controller);
  }

  // Returns what the controller or the fake timer reports. Actions that only change the fakes, and
  // Exit, have no result of their own and count as successful. Events stay queued until the caller
  // pumps.
  BOOL Act(Action action, DWORD arg) {
    // Zeroed, so a request has no format, no caller and no length limit unless a case below sets
    // one. Starting at once is the default, and only Prepare takes it back.
    RecordRequest request = {};
    request.start = 1;
    switch (action) {
      case Action::RecordKey:
        return m_controller.ToggleRecordPause();
      case Action::StopKey:
        return m_controller.Stop();
      case Action::PlayKey:
        return m_controller.TogglePlayPause();
      case Action::Advance:
        transport_test::AdvanceClock(arg);
        return TRUE;
      case Action::Fail:
      case Action::Pull:
        transport_test::FailRecording(action == Action::Pull);
        return TRUE;
      case Action::End:
        transport_test::ReachEndOfFile();
        return TRUE;
      case Action::Quiet:
        transport_test::KeepNothingRecorded();
        return TRUE;
      case Action::Fire:
        // Gives a false result when no such timer is running. The failed limited recording relies
        // on this: firing 1000 after its timer was dropped must log "result 0".
        return transport_test::FireTimer(arg);
      case Action::Exit:
        m_controller.StoreVolume();
        return TRUE;
      case Action::Open:
        // The position is 0, so no seek is expected, and automatic advance is off, so reaching the
        // end of the file stops playback instead of opening another file.
        return m_controller.StartPlaying({u"\\Rec\\song.wav", static_cast<BYTE>(arg), 0, kAutoNextOff});
      case Action::Prepare:
        request.start = 0;
        // Prepare differs from Request only in the cleared start flag. It still needs the limit
        // set below, which has to hold when the Record key starts the recording later.
        [[fallthrough]];
      case Action::Request:
        request.maxSeconds = arg;
        return m_controller.StartRecording(request);
      case Action::Call:
        request.isCall = 1;
        // The fields are separated by semicolons and the middle one is empty; it must leave no gap
        // or separator in the file name.
        request.callerName = u"Ann;;Lee";
        return m_controller.StartRecording(request);
    }
    // Reached only by a value outside the enum, since every enumerator returns above.
    return FALSE;
  }

  // Acts, logs a failed action, then lets the main window handle the events.
  std::string Run(Action action, DWORD arg) {
    // Logged before the pump, so a refusal stands between the commands of the call and the events
    // it caused, as in "rec deleted; result 0; ev rec close".
    if (!Act(action, arg))
      transport_test::Log().push_back("result 0");
    // Events are handled here, not during the action. Commands issued by their handlers therefore
    // follow the event's entry in the log.
    transport_test::Pump();
    // Taking the log also starts a new one, so a step never sees the entries of the step before
    // it.
    return TakeLog();
  }

  AudioEngine m_engine{transport_test::FakeComponents()};
  RecordingPath m_path;
  // Declared last because it receives pointers to the engine and the path. Members are destroyed
  // in reverse order, so the controller goes before the objects it points to.
  TransportController m_controller{&m_engine, &m_path, transport_test::FakeDevice()};
};

class TransportSequence : public TransportFixture, public ::testing::WithParamInterface<SequenceCase> {};

// Plays one case from the table. The checks are EXPECTs, so a wrong step doesn't end the case, and
// the later steps still show how far the difference spreads.
TEST_P(TransportSequence, FollowsTheEventTable) {
  // Replaces the 0 written by SetUp, and has to happen before the first step opens anything.
  TheSettings.SetDword(kSettingLiveMonitor, GetParam().liveMonitor);
  int number = 0;
  for (const Step& step : GetParam().steps) {
    // Counts from 1 and appears in each failure message below; without it, rows with equal logs
    // couldn't be told apart.
    SCOPED_TRACE("step " + std::to_string(++number));
    // Run does the work of the step inside this comparison, so the pending action and the LED must
    // be read after it.
    EXPECT_EQ(step.log, Run(step.action, step.arg));
    EXPECT_EQ(step.pending, m_controller.GetPendingAction());
    EXPECT_EQ(step.led, device::CurrentLedState());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TransportSequence, ::testing::ValuesIn(kSequences),
                         [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST_F(TransportFixture, AStoppedRecordingIsKeptAndAnEmptyOneLeavesNoTrace) {
  // Puts recordings into a folder named by date, so that discarding an empty recording has a
  // folder to clean up as well.
  TheSettings.SetDword(kSettingDateDir, 1);
  TheSettings.SetString(kSettingDateDirFormat, u"Day%D");
  Run(Action::RecordKey, 0);
  const std::u16string empty = transport_test::LastRecordingPath();
  // Everything before the last backslash: the folder made for this recording.
  const std::u16string folder = empty.substr(0, empty.rfind(u'\\'));
  ASSERT_TRUE(Exists(folder));
  // No time was advanced, so nothing was captured and the stop discards the file instead of
  // keeping it.
  Run(Action::StopKey, 0);
  EXPECT_FALSE(Exists(empty));
  EXPECT_FALSE(Exists(folder)) << "the date folder made for it goes too";

  Run(Action::RecordKey, 0);
  Run(Action::Advance, 1500);
  Run(Action::StopKey, 0);
  const std::u16string kept = transport_test::LastRecordingPath();
  // This value is returned only when no other attribute is set, so it proves both that the file
  // exists and that it is no longer hidden.
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(kept.c_str()));
  // Stopping opened the recording for playback, so the shared path object now names it. The
  // comparison ignores case.
  EXPECT_EQ(0, _wcsicmp(kept.c_str(), m_path.GetPath())) << "the player has the recording";
  EXPECT_EQ(kEnginePlayerOpen, m_engine.GetMode());
}

// Record after a stopped recording closes the playback that holds it; that
// close reaches the controller after the new recording's filters were made
// and must leave them, or the level display and the filter settings lose it.
TEST_F(TransportFixture, RecordingAfterAPlaybackKeepsItsFiltersThroughThePlaybacksClose) {
  Run(Action::RecordKey, 0);
  Run(Action::Advance, 1500);
  // Leaves the finished recording open in the player, which the next Record key has to close
  // first.
  Run(Action::StopKey, 0);
  ASSERT_EQ(kEnginePlayerOpen, m_engine.GetMode());
  const std::string log = Run(Action::RecordKey, 0);
  // The order is the point of the test: if the playback's close were handled before the opening,
  // there would be no new filters for it to drop.
  ASSERT_LT(log.find("ev rec opening"), log.find("ev play close")) << log;
  // The getter hands out a reference that the caller must release, here and in the tests below.
  AudioFilter* volume = m_controller.GetVolumeFilter();
  EXPECT_NE(nullptr, volume) << "the recording's level meter";
  if (volume)
    volume->Release();
}

// A recording asked for while another recorder is open (the one the start
// prepares, or a running recording) replaces it: the replaced recorder's
// close reaches the controller after the new one's filters were made and
// must leave them; the new recording's own close still lets them go.
TEST_F(TransportFixture, ARecordingThatReplacesAnotherKeepsItsFiltersThroughTheOthersClose) {
  struct LeadIn {
    const char* name;
    Action action;
    DWORD advanceMs;
  };
  // One lead-in only opens a recorder, the other has a recording running with 1500 ms captured.
  // Both must be replaced in the same way.
  const LeadIn kLeadIns[] = {{"prepared", Action::Prepare, 0}, {"recording", Action::Request, 1500}};
  for (const LeadIn& leadIn : kLeadIns) {
    SCOPED_TRACE(leadIn.name);
    // A limit of 0 means no maximum length, so no limit timer takes part in this test.
    Run(leadIn.action, 0);
    Run(Action::Advance, leadIn.advanceMs);
    const std::string log = Run(Action::Request, 0);
    ASSERT_LT(log.find("ev rec opening"), log.find("ev rec close")) << log;
    AudioFilter* volume = m_controller.GetVolumeFilter();
    EXPECT_NE(nullptr, volume) << "the recording's level meter";
    if (volume)
      volume->Release();
    // Nothing was captured since the replacement, so the recording is discarded and not opened for
    // playback. The engine becomes idle, which the filter check below needs, because a player
    // would bring filters of its own. It also gives the next lead-in a clean start.
    Run(Action::StopKey, 0);
    ASSERT_EQ(kEngineIdle, m_engine.GetMode());
    EXPECT_EQ(nullptr, m_controller.GetVolumeFilter()) << "the closed recording's filters";
  }
}

// A stopped recording is opened for playback; the call service's next call
// (or the user's Record key) can prepare a recording before that player's
// open report is handled. The report is of a player already let go: it
// reports nothing and leaves the new recording's filters and file alone.
TEST_F(TransportFixture, APlaybackOpenReportedAfterANewRecordingLeavesTheRecordingAlone) {
  Run(Action::Call, 0);
  Run(Action::Advance, 1000);
  // Act instead of Run: without a pump, the player's open event is still queued when the next call
  // arrives. Run would handle it here and the overlap would never occur.
  ASSERT_TRUE(Act(Action::StopKey, 0));
  ASSERT_TRUE(Act(Action::Call, 0));
  transport_test::Pump();
  const std::string log = TakeLog();
  // Makes sure the late event really was delivered; otherwise the checks below would pass without
  // testing anything.
  ASSERT_NE(std::string::npos, log.find("ev play open")) << log;
  // "show" is the entry for an error being displayed, as the test of a recorder without its
  // encoder expects.
  EXPECT_EQ(std::string::npos, log.find("show")) << log;
  EXPECT_EQ(kEngineRecorderOpen, m_engine.GetMode());
  AudioFilter* volume = m_controller.GetVolumeFilter();
  // Index 0 is the tail of the chain, which is the level meter. Equal pointers show that the
  // controller holds the filter of this recording, not one from the closed player.
  AudioFilter* tail = transport_test::RecordingChainFilter(0);
  EXPECT_NE(nullptr, volume);
  EXPECT_EQ(tail, volume) << "the level meter reads the recording's own chain";
  // Two references were taken, possibly to the same object, so each is released separately.
  for (AudioFilter* filter : {volume, tail}) {
    if (filter)
      filter->Release();
  }
  const std::u16string recording = transport_test::LastRecordingPath();
  EXPECT_EQ(0, _wcsicmp(recording.c_str(), m_path.GetPath())) << "the recording keeps its name";
  Run(Action::Advance, 1000);
  Run(Action::StopKey, 0);
  EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesW(recording.c_str())) << "and is kept";
}

TEST_F(TransportFixture, ACallLowersTheInterfacePriorityUntilItCloses) {
  Run(Action::Call, 0);
  EXPECT_TRUE(m_controller.IsCallRecording());
  // The controller is called on the test's own thread, which therefore stands in for the interface
  // thread and can be asked for its priority directly.
  EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, GetThreadPriority(GetCurrentThread()));
  Run(Action::Advance, 10);
  Run(Action::StopKey, 0);
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
  // Calls go into a Calls folder below the recording folder, unlike the recordings started with
  // the Record key.
  EXPECT_NE(std::u16string::npos, transport_test::LastRecordingPath().find(u"\\Rec\\Calls\\Call-AnnLee.mp3"));
}

TEST_F(TransportFixture, ARecordingWithoutItsFiltersRunsAndIsReported) {
  // The recorder still opens and starts, but the filters can't be set up. Losing them must not
  // cost the user the recording.
  transport_test::RecorderWithoutEncoder();
  // The error is shown only after the recorder was told to start, so the message doesn't delay the
  // recording.
  EXPECT_EQ("rec open Recording.mp3; ev rec opening; ev rec open; beep begin; rec start; show; ev rec start; "
            "timer keep-awake",
            Run(Action::RecordKey, 0));
  EXPECT_EQ(static_cast<DWORD>(IDS_ERR_INIT_DSP_FILTER), TheErrorStack->GetLastCode());
}

TEST_F(TransportFixture, StartPositionIsSoughtOnOpen) {
  // Opened without starting, at position 5000. The seek has to wait for the open event, which is
  // why it follows that event in the log.
  m_controller.StartPlaying({u"\\Rec\\song.wav", 0, 5000, kAutoNextFromSettings});
  transport_test::Pump();
  EXPECT_EQ("play open song.wav; ev play open; play seek 5000", TakeLog());
  AudioFilter* volume = m_controller.GetVolumeFilter();
  AudioFilter* eq = m_controller.GetEqFilter();
  EXPECT_NE(nullptr, volume);
  EXPECT_NE(nullptr, eq);
  volume->Release();
  eq->Release();
  // Closing is finished only when its event has been handled, so the pump comes before the filter
  // check.
  m_controller.CloseAll();
  transport_test::Pump();
  EXPECT_EQ(nullptr, m_controller.GetVolumeFilter()) << "the chain's filters go with the player";
  EXPECT_EQ(PendingAction::None, m_controller.GetPendingAction());
}

TEST_F(TransportFixture, KeepAwakeResetsTheSystemIdleTimer) {
  Run(Action::RecordKey, 0);
  const unsigned long long before = device::LastIdleTimerReset(device::IdleTimer::System);
  // The keep-awake timer exists only because the recording above set it. The reading must be
  // strictly greater than before, so the handler has to have reset the idle timer.
  ASSERT_TRUE(transport_test::FireTimer(kKeepAwakeMs));
  EXPECT_GT(device::LastIdleTimerReset(device::IdleTimer::System), before);
}

TEST_F(TransportFixture, PlaybackPausesAndWindsOnlyWithAPlayerOpen) {
  Run(Action::Open, 1);
  // The three commands are given without a pump between them, so the log shows all of them first
  // and then their three events in the same order.
  EXPECT_TRUE(m_controller.PausePlayback());
  EXPECT_TRUE(m_controller.FastForward(TRUE));
  EXPECT_TRUE(m_controller.Rewind(FALSE));
  transport_test::Pump();
  EXPECT_EQ("play pause; play ff; play rew; ev play pause; ev play ff; ev play rew", TakeLog());
}

TEST_F(TransportFixture, VolumeComesFromTheSettingAndGoesBackAtExit) {
  // Only the low half reaches the engine: 0x12345678 becomes 0x5678.
  TheSettings.SetDword(kSettingVolume, 0x12345678);
  m_controller.ApplyVolume();
  EXPECT_EQ(0x5678u, m_engine.GetVolume()) << "the low 16 bits";
  // Changed on the engine directly, so the value stored at exit must be read from there and not
  // from the setting. The old upper half 0x1234 is gone afterwards.
  m_engine.SetVolume(0x0777);
  m_controller.StoreVolume();
  DWORD stored = 0;
  TheSettings.GetDword(kSettingVolume, &stored);
  EXPECT_EQ(0x0777u, stored);
}

// With the engine idle these calls refuse by returning FALSE, but a key without effect is not an
// error, so neither the error stack nor the log gets an entry. The Record key isn't among them
// because it starts a recording from idle.
TEST_F(TransportFixture, NothingOpenLeavesTheTransportKeysWithoutEffect) {
  EXPECT_FALSE(m_controller.Stop());
  EXPECT_FALSE(m_controller.TogglePlayPause());
  EXPECT_FALSE(m_controller.PausePlayback());
  EXPECT_FALSE(m_controller.FastForward(TRUE));
  EXPECT_FALSE(m_controller.Rewind(TRUE));
  EXPECT_EQ(0u, TheErrorStack->GetLastCode()) << "nothing is pushed for that";
  EXPECT_EQ("", TakeLog());
}

struct NoiseCase {
  const char* name;
  DWORD setting;
  DWORD level;
};

class TransportNoise : public TransportFixture, public ::testing::WithParamInterface<NoiseCase> {};

// The chain runs noise, voice activation, gain, level meter from head to tail.
TEST_P(TransportNoise, SettingPicksTheNoiseLevelAndFiveOrMoreKeepTheFiltersOwn) {
  // Set before recording starts, because the filter takes its level when the chain is made.
  TheSettings.SetDword(kSettingNoise, GetParam().setting);
  Run(Action::RecordKey, 0);
  // Filters are counted from the tail: 0 is the level meter, 1 the gain, 2 the voice activation
  // and 3 the noise filter.
  AudioFilter* noise = transport_test::RecordingChainFilter(3);
  ASSERT_NE(nullptr, noise);
  EXPECT_EQ(GetParam().level, noise->Control(kNoiseGetLevel, 0, 0));
  TheSettings.SetDword(kSettingNoise, 0);
  // Applies the changed setting to the running recording. The pointer fetched earlier is asked
  // again, so the level must change in the existing filter, not in a new one.
  m_controller.ReapplyRecordFilters();
  EXPECT_EQ(128u, noise->Control(kNoiseGetLevel, 0, 0));
  noise->Release();
}

// Settings 0 and 4 give the levels 128 and 255. Setting 5 has no level of its own, so the filter
// stays at 0.
INSTANTIATE_TEST_SUITE_P(Cases, TransportNoise,
                         ::testing::Values(NoiseCase{"Lowest", 0, 128}, NoiseCase{"Highest", 4, 255},
                                           NoiseCase{"BeyondTheTable", 5, 0}),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) { return info.param.name; });

// recId selects the stored preset, and requestEncoder, when given, must win over it. encoder and
// file are the names expected to reach the recorder.
struct FormatCase {
  const char* name;
  DWORD recId;
  const char16_t* requestEncoder;  // null: the preset
  const char16_t* encoder;
  const char16_t* file;
};

class TransportFormat : public TransportFixture, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TransportFormat, ChoosesThePresetOrTheRequestsEncoder) {
  TheSettings.SetDword(kSettingRecID, GetParam().recId);
  // A copy, so the encoder name can be replaced without touching the default preset. It is used
  // only when the case names an encoder.
  QualityPreset format = *DefaultQualityPreset(2);
  RecordRequest request = {};
  if (GetParam().requestEncoder) {
    std::u16string name(GetParam().requestEncoder);
    std::copy(name.begin(), name.end() + 1, format.encoderName);
    request.format = &format;
  }
  // Start is left at 0 and nothing is pumped: the encoder and the file name are already settled
  // when this call returns.
  ASSERT_TRUE(m_controller.StartRecording(request));
  EXPECT_EQ(std::u16string(GetParam().encoder), transport_test::LastEncoderName());
  EXPECT_EQ(std::u16string(u"\\Rec\\") + GetParam().file, transport_test::LastRecordingPath());
}

// Preset 2 gives the WAV encoder and preset 7 the MP3 encoder. The last two cases keep preset 1
// but ask for Ogg, once by display name and once by extension, which is matched regardless of
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransportFormat,
    ::testing::Values(FormatCase{"RecIdTwoIsSpeechHigh", 2, nullptr, u"WAV encoder", u"Recording.wav"},
                      FormatCase{"RecIdSevenIsSpeechMid", 7, nullptr, u"MP3 encoder", u"Recording.mp3"},
                      FormatCase{"RequestNamesTheEncoder", 1, u"OGG encoder", u"OGG encoder", u"Recording.ogg"},
                      FormatCase{"RequestNamesAnExtension", 1, u"OgG", u"OGG encoder", u"Recording.ogg"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(TransportFixture, AnUnusablePresetIsResetToItsDefault) {
  TheSettings.SetDword(kSettingRecID, 2);
  // Shorter than a QualityPreset, so it can't be read as one.
  const BYTE shortPreset[10] = {};
  TheSettings.SetBinary(kSettingSpeechHigh, shortPreset, sizeof shortPreset);
  ASSERT_TRUE(m_controller.StartRecording({}));
  // The WAV encoder is what preset 2 gives by default, so the recording went ahead with the
  // default instead of failing.
  EXPECT_EQ(u"WAV encoder", transport_test::LastEncoderName());
  const BYTE* stored = nullptr;
  DWORD size = 0;
  TheSettings.GetBinary(kSettingSpeechHigh, &stored, &size);
  // The value may be removed or rewritten at full size; what must not remain is the 10-byte one.
  EXPECT_TRUE(size == 0 || size == sizeof(QualityPreset));
}

// An encoder whose format and bit rate the test sets.
class RateEncoder final : public Encoder {
 public:
  explicit RateEncoder(int kbps) : m_kbps(kbps) {}
  BOOL Open(Stream*, const FormatBlock*) override { return TRUE; }
  BOOL Encode(AudioBuffer*) override { return TRUE; }
  // Gives the rate only when asked about the very format that GetFormat handed out, and 0 for
  // anything else. A caller passing another format block would see a rate of 0.
  int Control(DWORD id, UINT_PTR a, UINT_PTR b) override {
    return id == kEncoderBitrateKbps && a == 0 && reinterpret_cast<const FormatBlock*>(b) == &m_format ? m_kbps : 0;
  }
  // Hands out a pointer to the member without giving up ownership, so it is valid only as long as
  // the encoder.
  void GetFormat(FormatBlock** out) override { *out = &m_format; }
  BOOL Finish() override { return TRUE; }
  // The encoders live on the test's stack, so the reference count is constant and a release never
  // deletes them.
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }

 private:
  int m_kbps;
  FormatBlock m_format = {};
};

// The time is bytes times 8 divided by kbps, in milliseconds. At 8 kbps one byte lasts 1 ms, so
// 1000 bytes give 1000 and 0x1FFFFFFF bytes give 536870911. At 1 kbps, 0xFFFFFFFF bytes would last
// 34359738360 ms, which doesn't fit a DWORD and is capped at 0xFFFFFFFF. No encoder, no free bytes
// or a rate of 0 gives 0, so nothing is divided by zero.
TEST(TransportMaxRecord, TellsTheTimeFreeBytesHoldAndSaturates) {
  RateEncoder eight(8);
  RateEncoder one(1);
  RateEncoder none(0);
  EXPECT_EQ(0u, TransportController::GetMaxRecordMs(nullptr, 1000));
  EXPECT_EQ(0u, TransportController::GetMaxRecordMs(&eight, 0));
  EXPECT_EQ(0u, TransportController::GetMaxRecordMs(&none, 1000));
  EXPECT_EQ(1000u, TransportController::GetMaxRecordMs(&eight, 1000));
  EXPECT_EQ(536870911u, TransportController::GetMaxRecordMs(&eight, 0x1FFFFFFF));
  EXPECT_EQ(0xFFFFFFFFu, TransportController::GetMaxRecordMs(&one, 0xFFFFFFFF));
}

}  // namespace
