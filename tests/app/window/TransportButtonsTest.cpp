// Presses, holds and releases of the transport keys, as action logs, with
// the hold timer fired by the test.
#include "app/window/TimeDisplay.h"
#include "app/window/TransportButtons.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Stands in for the receiver of the buttons' actions and writes each call into one comma-separated
// string, so a comparison checks the order and number of actions as well as their kind.
class ActionLog : public TransportActions {
 public:
  void OnRecord() override { Add("record"); }
  void OnPlay() override { Add("play"); }
  void OnStop() override { Add("stop"); }
  void Rewind(BOOL on) override { Add(on ? "rewind-on" : "rewind-off"); }
  void FastForward(BOOL on) override { Add(on ? "forward-on" : "forward-off"); }
  // Only the sign of the step is logged, not its size.
  void StepFile(int step) override { Add(step > 0 ? "next-file" : "previous-file"); }
  DWORD GetVolume() override { return volume; }
  void SetVolume(DWORD value) override {
    // Kept so that the next GetVolume returns it and repeated steps build on each other, as in
    // 1655, 4275, 6895.
    volume = value;
    Add("volume " + std::to_string(value));
  }

  std::string log;
  DWORD volume = 0;

 private:
  void Add(const std::string& entry) { log += (log.empty() ? "" : ", ") + entry; }
};

struct ButtonCase {
  const char* name;
  DWORD volume;
  // Steps: "P<cmd>" press, "K<cmd>" key press, "R<cmd>" release, "C<cmd>"
  // release outside, "T" the hold timer fires. cmd is 1205-1211 as its
  // last digit (5 Record ... 1 Volume down as 11).
  std::vector<std::string> steps;
  // The whole log; an empty string means that no action may be called.
  const char* expected;
};

// GoogleTest finds this by argument lookup, so it has to share ButtonCase's namespace; failures
// then print the row's name instead of its raw bytes.
void PrintTo(const ButtonCase& row, std::ostream* out) { *out << row.name; }

// Drops the letter and adds the number to 1200: "P5" gives 1205 and "K11" gives 1211. A step
// without digits would make stoi throw, so "T" must not come here.
UINT CommandOf(const std::string& step) { return 1200 + static_cast<UINT>(std::stoi(step.substr(1))); }

class TransportButtonSequence : public testing::TestWithParam<ButtonCase> {};

TEST_P(TransportButtonSequence, GivesTheActions) {
  ActionLog actions;
  actions.volume = GetParam().volume;
  // Declared after actions, which it points to, so it is destroyed first.
  TransportButtons buttons(&actions, nullptr);
  for (const std::string& step : GetParam().steps) {
    switch (step[0]) {
      case 'P':
        buttons.Press(CommandOf(step), FALSE);
        break;
      case 'K':
        buttons.Press(CommandOf(step), TRUE);
        break;
      case 'R':
        buttons.Release(CommandOf(step), FALSE);
        break;
      case 'C':
        buttons.Cancel(CommandOf(step));
        break;
      default:
        // Each "T" is one firing of the timer, called directly, so no row waits for real time.
        buttons.OnHoldTimer();
        break;
    }
  }
  EXPECT_EQ(actions.log, GetParam().expected);
}

// The volume rows follow from a full scale of 65535. One percent is 655, so 1000 becomes 1655; a
// held step is four times that, 2620, giving 4275 and then 6895. Results are clamped: 65000 + 655
// stops at 65535, and 2345 - 2620 goes to 0 instead of wrapping round as an unsigned value. A step
// that changes nothing at a limit is still logged. In the last row, 1212 and 1204 lie just outside
// the command range.
INSTANTIATE_TEST_SUITE_P(
    Presses, TransportButtonSequence,
    testing::Values(
        ButtonCase{"RecordShortPressRecords", 0, {"P5", "R5"}, "record"},
        ButtonCase{"RecordHeldStopsAndReleaseDoesNothing", 0, {"K5", "T", "R5"}, "stop"},
        ButtonCase{"RecordCancelledDoesNothing", 0, {"P5", "C5"}, ""},
        ButtonCase{"PlayShortPressPlays", 0, {"K6", "R6"}, "play"},
        ButtonCase{"PlayHeldStops", 0, {"P6", "T", "R6"}, "stop"},
        ButtonCase{"StopActsOnRelease", 0, {"P7", "R7"}, "stop"},
        ButtonCase{"StopCancelledDoesNothing", 0, {"P7", "C7"}, ""},
        ButtonCase{"NextShortPressStepsForward", 0, {"P9", "R9"}, "next-file"},
        ButtonCase{"PreviousShortPressStepsBack", 0, {"K8", "R8"}, "previous-file"},
        ButtonCase{"NextHeldForwardsUntilRelease", 0, {"P9", "T", "R9"}, "forward-on, forward-off"},
        ButtonCase{"PreviousHeldAndReleasedOutsideEndsRewinding", 0, {"P8", "T", "C8"}, "rewind-on, rewind-off"},
        ButtonCase{"PreviousCancelledBeforeHoldDoesNothing", 0, {"P8", "C8"}, ""},
        ButtonCase{"VolumeUpStepsOnePercentAtOnce", 1000, {"P10", "R10"}, "volume 1655"},
        ButtonCase{"VolumeUpHeldStepsFourPercent", 1000, {"P10", "T", "T", "R10"},
                   "volume 1655, volume 4275, volume 6895"},
        ButtonCase{"VolumeUpNearTheTopStopsAtMaximum", 65000, {"P10", "T", "R10"}, "volume 65535, volume 65535"},
        ButtonCase{"VolumeDownNearZeroStopsAtZero", 500, {"K11", "R11"}, "volume 0"},
        ButtonCase{"VolumeDownHeldBelowALargeStepGoesToZero", 3000, {"P11", "T", "T"},
                   "volume 2345, volume 0, volume 0"},
        ButtonCase{"OtherCommandsAreIgnored", 0, {"P12", "R12", "R4"}, ""}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// The time left is shown as a signed number: a length beyond it saturates
// rather than turning negative.
TEST(TimeDisplay, LengthSaturatesAtTheLargestSignedValue) {
  const struct {
    DWORD ms;
    int expected;
  } cases[] = {{0, 0}, {100000, 100000}, {0x7FFFFFFF, INT_MAX}, {0x80000000u, INT_MAX}, {0xFFFFFFFFu, INT_MAX}};
  // 0x7FFFFFFF is the last length that passes unchanged and 0x80000000 the first that is cut; a
  // plain cast would turn 0xFFFFFFFF into -1. Each length goes through the conversion alone and
  // through a fresh display, which shows that SetupForRecording applies the same limit.
  for (const auto& row : cases) {
    EXPECT_EQ(TimeDisplay::ToLengthMs(row.ms), row.expected) << row.ms;
    TimeDisplay display;
    display.SetupForRecording(row.ms);
    EXPECT_EQ(display.LengthMs(), row.expected) << row.ms;
  }
}

}  // namespace
