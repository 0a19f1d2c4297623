// The main window's small parts as tables: the position slider (seek bar
// and drags over a fake player), the status line's texts through the
// engine's events, the level feeder's levels per tick and the level
// timer's states; and their texts through a language module.
#include "app/bookmarks/Bookmark.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/window/LevelFeeder.h"
#include "app/window/LevelTimer.h"
#include "app/window/PositionSlider.h"
#include "app/settings/RecordingPath.h"
#include "app/settings/SettingsStore.h"
#include "app/window/StatusLine.h"
#include "app/transport/TransportController.h"
#include "audio/filters/AudioFilter.h"
#include "audio/filters/VolumeFilter.h"
#include "audio/player/Player.h"
#include "foundation/ResourceStrings.h"
#include "foundation/SwitchText.h"
#include "resources/resource.h"
#include "skin/LevelElement.h"
#include "skin/SkinFixture.h"
#include "skin/SliderElement.h"
#include "skin/TextElement.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

#include "app/transport/TransportFakes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using skintest::SkinFixture;
using transport_test::TakeLog;

// --- Position slider ---------------------------------------------------------------------

// The engine with a fake player, and the skin's "Track" with a thumb.
class PositionSliderTest : public SkinFixture {
 protected:
  void SetUp() override {
    SkinFixture::SetUp();
    ASSERT_TRUE(testing_support::RegisterComponent({u"Wav", u"\\none.dll", u"WAV encoder", u"wav", 4}));
    ASSERT_TRUE(CreateDirectoryW(u"\\Rec", nullptr));
    // An empty file is enough: the fake player checks that the path exists and reads nothing from
    // it.
    HANDLE song = CreateFileW(u"\\Rec\\song.wav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(song, INVALID_HANDLE_VALUE);
    CloseHandle(song);
    ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\PositionSliderTest"));
    // Installs the queueing callbacks; without them no event of the fake player would reach the
    // controller through Pump.
    transport_test::Connect(&m_engine, &m_controller);
    // Made before the elements are built, since the slider's sprite names this file.
    Picture(u"thumb.bmp", 10, 20);
    ASSERT_TRUE(BuildElements("<slider [0,0,200,20] name=\"Track\"><sprite [0,0] file=\"thumb.bmp\"/></slider>"));
    m_slider = Get<SliderElement>("Track");
    ASSERT_NE(m_slider, nullptr);
  }

  // Gives the player's mode without the open flag, or 0 when the engine has no player. GetPlayer
  // adds a reference, which is released here so that the engine's own release can still close the
  // player.
  DWORD PlayerState() {
    Player* player = m_engine.GetPlayer();
    if (!player)
      return 0;
    const DWORD state = player->GetState(FALSE) & kPlayerModeMask;
    player->Release();
    return state;
  }

  // Declared before the controller, which holds pointers to the engine and the path: members are
  // destroyed in reverse order, so the controller goes first.
  AudioEngine m_engine{transport_test::FakeComponents()};
  RecordingPath m_path;
  TransportController m_controller{&m_engine, &m_path, transport_test::FakeDevice()};
  SliderElement* m_slider = nullptr;
};

// The slider of the first frame shows where it will stand once the engine
// has opened something: at the start, not at the end.
TEST_F(PositionSliderTest, FirstBindShowsTheThumbAtTheStart) {
  PositionSlider position(&m_engine, &m_controller);
  position.Bind(m_slider);
  EXPECT_EQ(m_slider->GetValue(), 0u);
  const std::vector<skintest::RecordingCanvas::Drawing> drawn = Draw(m_slider, RECT{0, 0, 199, 19});
  ASSERT_EQ(drawn.size(), 1u) << "the thumb";
  // Left edge 0 is the start of the track; a slider bound at its end would draw the thumb further
  // right.
  EXPECT_EQ(drawn[0].dst.left, 0);

  // A later bind (the skin rebuilt for a turned screen) keeps the state.
  m_slider->SetMax(100);
  // A value away from both ends, so that a second Bind that reset the slider to either would be
  // noticed.
  m_slider->SetValue(40);
  position.Bind(m_slider);
  EXPECT_EQ(m_slider->GetValue(), 40u);
}

struct SeekCase {
  const char* name;
  BYTE playing;  // the player plays (else it is open and paused)
  // "M<s>" the slider moved to s seconds, "E<s>" let go at s, "K" the play
  // key (pause or play).
  std::vector<std::string> steps;
  // The whole log of the steps as TakeLog joins it, so an additional command fails the row as
  // surely as a missing one.
  const char* log;
  DWORD state;  // the player's mode at the end
};

// Lets GoogleTest print the row's name in a failure instead of the bytes of the struct.
void PrintTo(const SeekCase& row, std::ostream* out) { *out << row.name; }

class PositionSliderSeeks : public PositionSliderTest, public testing::WithParamInterface<SeekCase> {};

TEST_P(PositionSliderSeeks, SeekAndKeepOrRestoreThePlayback) {
  const SeekCase& row = GetParam();
  ASSERT_TRUE(m_controller.StartPlaying({u"\\Rec\\song.wav", 1, 0, kAutoNextOff}));
  // The open and play events have to reach the controller before the next command, which depends
  // on the state they leave.
  transport_test::Pump();
  if (!row.playing) {
    ASSERT_TRUE(m_controller.TogglePlayPause());
    transport_test::Pump();
  }
  // Drops the lines of opening and starting, so a row lists just what its own steps cause.
  TakeLog();
  PositionSlider position(&m_engine, &m_controller);
  position.Bind(m_slider);
  // 100000 ms makes a slider of 100 units, one for each second, which is why the steps are given
  // in seconds.
  position.SetupForPlaying(100000, 0, FALSE);
  for (const std::string& step : row.steps) {
    // "M20" gives 20. "K" has no number, and std::stoul would throw on the empty rest, so it gets
    // 0.
    const DWORD seconds = step.size() > 1 ? static_cast<DWORD>(std::stoul(step.substr(1))) : 0;
    if (step[0] == 'M')
      EXPECT_EQ(position.OnDragMove(seconds), seconds * 1000);
    else if (step[0] == 'E')
      position.OnDragEnd(seconds);
    else
      m_controller.TogglePlayPause();
    // Pumped after every step, so the next one meets a controller that already knows of the pause
    // or play before it.
    transport_test::Pump();
  }
  EXPECT_EQ(TakeLog(), row.log);
  EXPECT_EQ(PlayerState(), row.state);
}

// A drag pauses a playing file at its first move alone, then seeks once and plays on when let go;
// a tap just seeks. The last two rows change the mode between a drag and a tap: what the drag
// remembered about playing must not decide what the tap does.
INSTANTIATE_TEST_SUITE_P(
    Seeks, PositionSliderSeeks,
    testing::Values(
        SeekCase{"TapWhilePlayingSeeksAndPlaysOn", 1, {"E30"}, "play seek 30000", kPlayerPlaying},
        SeekCase{"TapWhilePausedSeeksAndStaysPaused", 0, {"E30"}, "play seek 30000", kPlayerPaused},
        SeekCase{"DragWhilePlayingPausesAndPlaysOnAtTheEnd", 1, {"M10", "M20", "E20"},
                 "play pause; ev play pause; play seek 20000; play play; ev play play", kPlayerPlaying},
        SeekCase{"DragWhilePausedSeeksWithoutPlaying", 0, {"M10", "E15"}, "play seek 15000", kPlayerPaused},
        SeekCase{"DragThenPauseThenTapStaysPaused", 1, {"M10", "E10", "K", "E40"},
                 "play pause; ev play pause; play seek 10000; play play; ev play play; play pause; "
                 "ev play pause; play seek 40000",
                 kPlayerPaused},
        SeekCase{"DragOverAPauseThenTapWhilePlayingPlaysOn", 0, {"M10", "E10", "K", "E40"},
                 "play seek 10000; play play; ev play play; play seek 40000", kPlayerPlaying}),
    [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

// A file opened while the marks were off gets its marks when they are
// switched on, once however often the switch goes.
TEST_F(PositionSliderTest, MarksSwitchedOnLaterAreLoadedOnce) {
  // Two marks stored under the very path later given to ShowMarks.
  BookmarkCollection bookmarks;
  for (DWORD second : {10, 40}) {
    Bookmark bookmark;
    ASSERT_TRUE(bookmark.SetPosition(second));
    ASSERT_GE(bookmarks.AddBookmark(u"\\Rec\\song.wav", &bookmark), 0);
  }
  PositionSlider position(&m_engine, &m_controller);
  position.Bind(m_slider);
  position.SetupForPlaying(100000, 0, FALSE);
  EXPECT_EQ(m_slider->MarkCount(), 0);
  position.ShowMarks(TRUE, &bookmarks, u"\\Rec\\song.wav");
  EXPECT_EQ(m_slider->MarkCount(), 2);
  // Off and on again must still leave 2 marks; loading them a second time would make 4.
  position.ShowMarks(FALSE, &bookmarks, u"\\Rec\\song.wav");
  position.ShowMarks(TRUE, &bookmarks, u"\\Rec\\song.wav");
  EXPECT_EQ(m_slider->MarkCount(), 2);
}

TEST_F(PositionSliderTest, WithoutAPlayerADragShowsNothingAndDoesNotPlay) {
  PositionSlider position(&m_engine, &m_controller);
  position.Bind(m_slider);
  // With nothing opened the engine has no player, so the move answers 0 and not 12000.
  EXPECT_EQ(position.OnDragMove(12), 0u);
  position.OnDragEnd(12);
  // Pumping brings out any event the drag might have queued, so the empty log covers events as
  // well as commands.
  transport_test::Pump();
  EXPECT_EQ(TakeLog(), "");
}

TEST_F(PositionSliderTest, RecordingShowsTheFreeSpaceUsedWithoutMarks) {
  PositionSlider position(&m_engine, &m_controller);
  position.Bind(m_slider);
  // Adds a mark first, so that its removal by SetupForRecording can be seen.
  position.AddMark(5, 0);
  // 100500 ms becomes 100 seconds: the remainder is dropped, not rounded.
  position.SetupForRecording(100500);
  EXPECT_FALSE(m_slider->IsEnabled());
  EXPECT_EQ(m_slider->GetMax(), 100u) << "seconds, cut";
  EXPECT_EQ(m_slider->GetValue(), 0u);
  EXPECT_EQ(m_slider->MarkCount(), 0);
  // Going back to playing must enable the slider again. The position is cut too: 7999 ms stands at
  // 7, not 8.
  position.SetupForPlaying(60000, 7999, TRUE);
  EXPECT_TRUE(m_slider->IsEnabled());
  EXPECT_EQ(m_slider->GetMax(), 60u);
  EXPECT_EQ(m_slider->GetValue(), 7u);
}

// --- Status line -------------------------------------------------------------------------

struct StatusCase {
  const char* name;
  // "title:<text>", "message:<id>" (temporary), "restore", and the events
  // "rec-open:<ok><shown>", "rec-start:<ok>", "rec-pause:<ok>",
  // "rec-close:<ok>", "play-open:<ok>", "play-close:<ok>".
  std::vector<std::string> steps;
  const char16_t* title;
  // Text and visibility are separate: a message hides the title's layer while its text stays, so
  // it can come back.
  bool titleShown;
  const char16_t* info;
  bool infoShown;
  bool timer;  // the status timer is running
};

void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

class StatusLineEvents : public SkinFixture, public testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineEvents, ShowTitleAndMessages) {
  const StatusCase& row = GetParam();
  ASSERT_TRUE(BuildElements("<text [0,0,200,20] name=\"Title\" font=\"Sans\"/>"
                            "<text [0,20,200,20] name=\"Info\" font=\"Sans\"/>"));
  TextElement* title = Get<TextElement>("Title");
  TextElement* info = Get<TextElement>("Info");
  // Its timer belongs to the frame's window, which is how the test can look for it at the end.
  StatusLine status(m_frame->Handle());
  status.Bind(title, info);
  for (const std::string& step : row.steps) {
    // "rec-open:10" splits into "rec-open" and "10", which is opened but not shown. "restore" has
    // no colon, so the whole step is the command and the argument is empty.
    const size_t colon = step.find(':');
    const std::string what = step.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
    const BOOL ok = !arg.empty() && arg[0] == '1';
    // Widened character by character, which holds for the ASCII names in the table.
    const std::u16string text(arg.begin(), arg.end());
    if (what == "title")
      status.SetTitle(text.c_str());
    else if (what == "message")
      status.ShowMessage(static_cast<UINT>(std::stoul(arg)), TRUE);
    else if (what == "restore")
      status.RestoreTitle();
    else if (what == "rec-open")
      status.OnRecorderOpened(ok, arg.size() > 1 && arg[1] == '1', u"rec.wav");
    else if (what == "rec-start")
      status.OnRecorderStarted(ok, u"rec.wav");
    else if (what == "rec-pause")
      status.OnRecorderPaused(ok);
    else if (what == "rec-close")
      status.OnRecorderClosed(ok);
    else if (what == "play-open")
      status.OnPlayerOpened(ok, u"song.wav");
    else if (what == "play-close")
      status.OnPlayerClosed(ok);
  }
  EXPECT_EQ(std::u16string(title->GetText()), row.title);
  EXPECT_EQ(LayerOf(title)->visible != FALSE, row.titleShown);
  // Compared even when the line is hidden: after "restore" it still holds the last message.
  EXPECT_EQ(std::u16string(info->GetText()), row.info);
  EXPECT_EQ(LayerOf(info)->visible != FALSE, row.infoShown);
  // KillTimer succeeds only if the timer exists, so this asks whether it was running and removes
  // it at the same time.
  EXPECT_EQ(KillTimer(m_frame->Handle(), kStatusTimerId) != FALSE, row.timer);
}

// "Started" and "stopped" run the timer that brings the title back; "paused" stays without one
// until something replaces it. A close is announced only after a start, and a failed open or close
// empties the title.
INSTANTIATE_TEST_SUITE_P(
    Events, StatusLineEvents,
    testing::Values(
        StatusCase{"InfoHiddenAtFirst", {}, u"", true, u"", false, false},
        StatusCase{"RecordingStartedShowsForAWhile", {"rec-open:11", "rec-start:1"}, u"rec.wav", false,
                   u"Recording started", true, true},
        StatusCase{"TimerBringsTheTitleBack", {"rec-open:11", "rec-start:1", "restore"}, u"rec.wav", true,
                   u"Recording started", false, false},
        StatusCase{"PausedStaysUntilReplaced", {"rec-open:11", "rec-start:1", "rec-pause:1"}, u"rec.wav", false,
                   u"Recording paused", true, false},
        StatusCase{"StoppedOnlyAfterStarted", {"rec-open:11", "rec-close:1"}, u"rec.wav", true, u"", false, false},
        StatusCase{"StoppedAfterARecording", {"rec-open:11", "rec-start:1", "rec-close:1"}, u"rec.wav", false,
                   u"Recording stopped", true, true},
        StatusCase{"FailedCloseClearsTheTitle", {"rec-open:11", "rec-start:1", "restore", "rec-close:0"}, u"",
                   false, u"Recording stopped", true, true},
        StatusCase{"OpenOfAnotherRecordingKeepsTheTitle", {"title:old.wav", "rec-open:10"}, u"old.wav", true, u"",
                   false, false},
        StatusCase{"FailedRecordingOpenClearsTheTitle", {"title:old.wav", "rec-open:01"}, u"", true, u"", false,
                   false},
        StatusCase{"PlayerOpenShowsTheFile", {"play-open:1"}, u"song.wav", true, u"", false, false},
        StatusCase{"FailedPlayerCloseClearsTheTitle", {"play-open:1", "play-close:0"}, u"", true, u"", false,
                   false},
        StatusCase{"PlayerCloseKeepsTheTitle", {"play-open:1", "play-close:1"}, u"song.wav", true, u"", false,
                   false},
        StatusCase{"CpuMessageReplacesAnother", {"rec-open:11", "rec-start:1", "message:30138"}, u"rec.wav", false,
                   u"CPU overloaded!", true, true}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// --- Level feeder ------------------------------------------------------------------------

// A level meter that hands out batches of levels and counts its releases.
class FakeMeter final : public AudioFilter {
 public:
  BOOL Open(const WAVEFORMATEX*) override { return TRUE; }
  BOOL Process(AudioBuffer*) override { return TRUE; }
  void GetUpstream(AudioFilter** out) override { *out = nullptr; }
  void SetUpstream(AudioFilter*) override {}
  void GetInFormat(WAVEFORMATEX*) override {}
  void GetOutFormat(WAVEFORMATEX*) override {}
  // Hands out one batch per call and then forgets it. A call with no batch left counts as a fetch
  // too, so the rows can tell a feeder that asks again from one that does not.
  UINT_PTR Control(DWORD id, UINT_PTR out, UINT_PTR size) override {
    if (id != kVolumeGetLevels)
      return 0;
    ++fetches;
    if (batches.empty())
      return 0;
    std::vector<BYTE> batch = batches.front();
    batches.erase(batches.begin());
    // Copies no more than the caller's buffer holds, whatever count is then answered.
    for (size_t i = 0; i < batch.size() && i < size; ++i)
      reinterpret_cast<BYTE*>(out)[i] = batch[i];
    return reported ? reported : batch.size();
  }
  LONG AddRef() override { return ++references; }
  // Does not delete at zero, because the meter lives on the test's stack; the count is there to be
  // checked.
  LONG Release() override { return --references; }

  std::vector<std::vector<BYTE>> batches;
  UINT_PTR reported = 0;  // a count to answer instead of the batch's size
  int fetches = 0;
  LONG references = 0;
};

struct FeederCase {
  const char* name;
  std::vector<std::vector<BYTE>> batches;
  UINT_PTR reported;
  // "T" a tick with the meter, "N" a tick without one, "S" stop.
  std::string steps;
  std::vector<DWORD> shown;  // the level's value after each step
  int fetches;
};

void PrintTo(const FeederCase& row, std::ostream* out) { *out << row.name; }

class LevelFeederTicks : public SkinFixture, public testing::WithParamInterface<FeederCase> {};

TEST_P(LevelFeederTicks, ShowOneLevelPerTickFromFetchedBatches) {
  const FeederCase& row = GetParam();
  Picture(u"bar.bmp", 100, 10);
  ASSERT_TRUE(BuildElements("<level [0,0,100,10] name=\"VolLevel\" file=\"bar.bmp\" src=[0,0]/>"));
  LevelElement* level = Get<LevelElement>("VolLevel");
  LevelFeeder feeder;
  feeder.Bind(level);
  feeder.Init();
  // The maximum fits a level of one byte.
  EXPECT_EQ(level->GetMax(), 255u);
  EXPECT_EQ(level->GetValue(), 0u);
  FakeMeter meter;
  meter.batches = row.batches;
  meter.reported = row.reported;
  std::vector<DWORD> shown;
  for (char step : row.steps) {
    if (step == 'S') {
      feeder.Stop();
    } else if (step == 'N') {
      feeder.Tick(nullptr);
    } else {
      // Tick takes over the reference it is given, so one is added for each call and the count
      // must be back at 0 in the end.
      meter.AddRef();
      feeder.Tick(&meter);
    }
    // Recorded after stops and ticks without a meter too, so shown has one entry per step.
    shown.push_back(level->GetValue());
  }
  EXPECT_EQ(shown, row.shown);
  // The count proves that a batch is used up before the next is asked for: four ticks over batches
  // of 3 and 1 need 2 fetches.
  EXPECT_EQ(meter.fetches, row.fetches);
  EXPECT_EQ(meter.references, 0) << "every tick gives its reference back";
}

// An empty batch leaves the last level standing. Stop shows 0 and drops the levels 20 and 30 still
// waiting, so the next tick fetches 50. A reported count of 4000 must not lead the feeder past the
// 256 bytes it really got.
INSTANTIATE_TEST_SUITE_P(
    Ticks, LevelFeederTicks,
    testing::Values(
        FeederCase{"OneLevelPerTickThenTheNextBatch", {{10, 20, 30}, {40}}, 0, "TTTT", {10, 20, 30, 40}, 2},
        FeederCase{"EmptyBatchShowsNothingNew", {{10}, {}}, 0, "TTT", {10, 10, 10}, 3},
        FeederCase{"WithoutAMeterTheFetchedLevelsRunOut", {{10, 20}}, 0, "TNN", {10, 20, 20}, 1},
        FeederCase{"StopShowsZeroAndFetchesAnew", {{10, 20, 30}, {50}}, 0, "TSTT", {10, 0, 50, 50}, 3},
        FeederCase{"CountBeyondTheBufferIsCut", {std::vector<BYTE>(256, 7)}, 4000, "TT", {7, 7}, 1}),
    [](const testing::TestParamInfo<FeederCase>& info) { return std::string(info.param.name); });

// --- Level timer -------------------------------------------------------------------------

struct TimerCase {
  const char* name;
  // "S<ms>" start, "X" stop, "U" suspend, "R" resume.
  std::vector<std::string> steps;
  // Running and suspended are not both true in any row: a suspended timer has no window timer
  // until it is resumed.
  bool running;
  bool suspended;
};

void PrintTo(const TimerCase& row, std::ostream* out) { *out << row.name; }

class LevelTimerStates : public testing::TestWithParam<TimerCase> {};

TEST_P(LevelTimerStates, FollowStartStopSuspendAndResume) {
  const TimerCase& row = GetParam();
  // The window is not made visible; it exists to own the timer and receive its messages.
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    // The inner scope destroys the timer object before its window.
    LevelTimer timer(window);
    for (const std::string& step : row.steps) {
      if (step[0] == 'S')
        timer.Start(static_cast<UINT>(std::stoul(step.substr(1))));
      else if (step[0] == 'X')
        timer.Stop();
      else if (step[0] == 'U')
        timer.Suspend();
      else
        timer.Resume();
    }
    EXPECT_EQ(timer.IsRunning() != FALSE, row.running);
    EXPECT_EQ(timer.IsSuspended() != FALSE, row.suspended);
    // Asks the system rather than the object, so flags that disagree with the real timer are
    // caught. It comes last because it removes the timer.
    EXPECT_EQ(KillTimer(window, kLevelTimerId) != FALSE, row.running) << "the window's timer";
  }
  DestroyWindow(window);
}

// Suspend counts only while the timer runs, and resume only after such a suspend. Stop cancels a
// suspend, so a resume after it must not start the timer again.
INSTANTIATE_TEST_SUITE_P(
    States, LevelTimerStates,
    testing::Values(TimerCase{"NotStarted", {}, false, false}, TimerCase{"Started", {"S0"}, true, false},
                    TimerCase{"Stopped", {"S80", "X"}, false, false},
                    TimerCase{"SuspendedWhileRunning", {"S80", "U"}, false, true},
                    TimerCase{"ResumedAfterSuspend", {"S50", "U", "R"}, true, false},
                    TimerCase{"SuspendWithoutRunningDoesNothing", {"U", "R"}, false, false},
                    TimerCase{"StopForgetsASuspend", {"S80", "U", "X", "R"}, false, false}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

// The interval is the level meter's, 80 ms without one: a timer started with
// 0 fires at 80 ms, and after a suspend it comes back at its interval.
TEST(LevelTimer, RunsAtTheMetersIntervalOrEightyMilliseconds) {
  HWND window = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  LevelTimer timer(window);
  for (UINT interval : {0u, 30u}) {
    timer.Start(interval);
    // Suspended and resumed before measuring, so the wait below tests the interval the timer
    // remembers and not the one just passed to Start.
    timer.Suspend();
    timer.Resume();
    const DWORD started = GetTickCount();
    MSG message;
    // Takes timer messages of this window alone. The wait in between sleeps until some message
    // arrives or a second has passed, so the loop does not spin.
    while (!PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    EXPECT_EQ(message.wParam, kLevelTimerId);
    // Two milliseconds are allowed for the coarse tick count and for starting to measure after the
    // timer is armed: 78 ms passes for 80. There is no upper limit, as a busy machine may deliver
    // late.
    EXPECT_GE(GetTickCount() - started + 2, interval ? interval : 80u) << "not before its interval";
    // Stopped before the next round and before the window goes, so no timer of this interval is
    // left to disturb either.
    timer.Stop();
  }
  DestroyWindow(window);
}

// --- Texts of the language module -------------------------------------------------------

class MainWindowTexts : public SkinFixture {
 protected:
  void SetUp() override {
    SkinFixture::SetUp();
    // mkdir makes one level at a time, so the parents come first; a folder that already exists
    // does no harm, as the result is not checked.
    for (const char* folder : {"\\Program Files", "\\Program Files\\Vocel", "\\Program Files\\Vocel\\Lang"})
      mkdir(testing_support::HostPath(folder).c_str(), 0755);
    const std::string module =
        testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/tests/langmodules/Vocel.0407.mui");
    ASSERT_FALSE(module.empty());
    ASSERT_TRUE(testing_support::WriteHostFile(
        testing_support::HostPath("\\Program Files\\Vocel\\Lang\\Vocel.0407.mui"), module));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Tarvo\\Vocel", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // 0x0407 is the Windows language id of German, the same number as in the module's file name.
    const DWORD german = 0x0407;
    RegSetValueExW(key, u"LangID", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&german), sizeof german);
    RegCloseKey(key);
    // Comes after the module file and the registry value, both of which have to be in place when
    // the language is loaded.
    LoadLanguage(GetModuleHandleW(nullptr), u"Vocel", u"Lang\\Vocel");
    // Checked here so that a module that did not load fails the setup, and not each text
    // comparison later.
    ASSERT_EQ(GetLanguageId(), 0x0407);
  }
  // The loaded language holds for the whole process. Other tests here expect English messages, so
  // the German module is freed and the language set back before the fixture goes.
  void TearDown() override {
    FreeLanguage();
    LoadLanguage(GetModuleHandleW(nullptr), u"", LANGUAGE_MODULE_NONE);
    SkinFixture::TearDown();
  }
};

TEST_F(MainWindowTexts, StatusMessagesSwitchesAndVolumeComeFromTheLanguageModule) {
  ASSERT_TRUE(BuildElements("<text [0,0,200,20] name=\"Title\" font=\"Sans\"/>"
                            "<text [0,20,200,20] name=\"Info\" font=\"Sans\"/>"));
  StatusLine status(m_frame->Handle());
  status.Bind(Get<TextElement>("Title"), Get<TextElement>("Info"));
  // The message needs no open before it: a successful start is enough to show it.
  status.OnRecorderStarted(TRUE, u"rec.wav");
  EXPECT_EQ(std::u16string(Get<TextElement>("Info")->GetText()), u"Aufnahme gestartet");
  status.OnRecorderPaused(TRUE);
  EXPECT_EQ(std::u16string(Get<TextElement>("Info")->GetText()), u"Aufnahme angehalten");

  WCHAR text[kSharedTextBufferChars];
  // The same id is formatted on and off, so both the name of the switch and its two states must
  // come from the module.
  FormatSwitchText(IDS_NOISE_FILTER, TRUE, text, kSharedTextBufferChars);
  EXPECT_EQ(std::u16string(text), u"Rauschfilter: ein");
  FormatSwitchText(IDS_NOISE_FILTER, FALSE, text, kSharedTextBufferChars);
  EXPECT_EQ(std::u16string(text), u"Rauschfilter: aus");
  // 32768 is half of 65536, hence 50%. The expected text also carries a letter outside ASCII,
  // which must come through the module unharmed.
  FormatVolumeText(32768, text, kSharedTextBufferChars);
  EXPECT_EQ(std::u16string(text), u"Lautst\u00e4rke 50%");
}

}  // namespace
