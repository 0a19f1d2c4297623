// The command-line interpreter through a fake target: the tokenizer, every
// option with its sub-options, bad numbers and texts, paths to play and the
// names of scheduled events.
#include "app/transport/CommandLine.h"
#include "app/transport/CommandTarget.h"
#include "app/settings/QualityPreset.h"
#include "app/settings/SettingsStore.h"
#include "app/transport/TransportController.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "scheduler/PlayEventAction.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/ScheduleEventList.h"
#include "scheduler/ScheduleFile.h"
#include "scheduler/ScheduleManager.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text)
    out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

std::string DescribeFormat(const QualityPreset& preset) {
  const WAVEFORMATEX& f = preset.format.format;
  return Narrow(preset.encoderName) + "/q" + std::to_string(preset.format.quality) + "/" +
         std::to_string(f.nSamplesPerSec) + "Hz/" + std::to_string(f.wBitsPerSample) + "b/" +
         std::to_string(f.nChannels) + "ch/align" + std::to_string(f.nBlockAlign) + "/" +
         std::to_string(f.nAvgBytesPerSec) + "Bps/tag" + std::to_string(f.wFormatTag) + "/cb" +
         std::to_string(f.cbSize);
}

// Keeps every request as a line of text: the option and the fields that
// are not zero.
class FakeTarget : public CommandTarget {
 public:
  void Record(const RecordRequest& r) override {
    std::string line = "rec";
    if (r.start)
      line += " start";
    if (r.isCall)
      line += " call";
    if (r.callerName)
      line += " caller=" + Narrow(r.callerName);
    if (r.file)
      line += " file=" + Narrow(r.file);
    if (r.folder)
      line += " folder=" + Narrow(r.folder);
    if (r.overwrite)
      line += " overwrite";
    if (r.beepMode)
      line += " beep=" + std::to_string(r.beepMode);
    if (r.maxSeconds)
      line += " max=" + std::to_string(r.maxSeconds);
    if (r.format)
      line += " fmt=" + DescribeFormat(*r.format);
    if (r.exitAfter)
      line += " exit";
    if (r.exitAndPowerOff)
      line += " poweroff";
    Add(line);
  }
  void StartPlaying(const PlayRequest& r) override {
    std::string line = "play";
    if (r.start)
      line += " start";
    if (r.path)
      line += " path=" + Narrow(r.path);
    if (r.positionMs)
      line += " at=" + std::to_string(r.positionMs);
    if (r.autoNextMode)
      line += " next=" + std::to_string(r.autoNextMode);
    Add(line);
  }
  void ToggleRecordPause() override { Add("toggle"); }
  void Stop() override { Add("stop"); }
  void Exit() override { Add("exit"); }
  BOOL GetScheduledTask(const WCHAR* name, ScheduledTask** task) override {
    *task = nullptr;
    return scheduler && scheduler->GetEventAction(name, task);
  }
  BOOL CallsStayInBackground() override { return TheSettings.GetDword(kSettingPhoneBackground) != 0; }
  void Refuse(UINT messageId) override { Add("refused " + std::to_string(messageId)); }

  void Add(const std::string& line) { calls += (calls.empty() ? "" : " | ") + line; }

  std::string calls;
  ScheduleManager* scheduler = nullptr;
};

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\CommandLineTest"));
    TheErrorStack->Clear();
  }

  std::string Run(const std::u16string& text) {
    m_target.calls.clear();
    m_commandLine.Execute(text.c_str());
    return m_target.calls;
  }

  FakeTarget m_target;
  CommandLine m_commandLine{&m_target};
};

struct CommandCase {
  const char16_t* text;
  const char* calls;
  BOOL background;
};

void PrintTo(const CommandCase& row, std::ostream* out) { *out << Narrow(row.text); }

class Commands : public CommandLineTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(Commands, GiveTheRequests) {
  EXPECT_EQ(Run(GetParam().text), GetParam().calls);
  EXPECT_EQ(m_commandLine.StaysInBackground(), GetParam().background);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Commands,
    testing::Values(
        CommandCase{u"-rec", "rec start", FALSE},
        CommandCase{u"-rec -f \\Temp\\memo.wav -o -b -m 60", "rec start file=\\Temp\\memo.wav overwrite max=60", TRUE},
        CommandCase{u"-rec -d \"\\Storage Card\\Calls\" -f x.wav", "rec start file=x.wav folder=\\Storage Card\\Calls",
                    FALSE},
        // An argument of the wrong kind is missing, and the token is gone.
        CommandCase{u"-rec -beep -b", "rec start beep=1", FALSE},
        CommandCase{u"-rec -f -b", "rec start", FALSE},
        CommandCase{u"-rec -m -o", "rec start", FALSE},
        CommandCase{u"-rec -beep 0", "rec start beep=1", FALSE},
        CommandCase{u"-rec -beep 1", "rec start beep=2", FALSE},
        CommandCase{u"-rec -beep 255", "rec start beep=2", FALSE},
        CommandCase{u"-rec -beep 4294967296", "rec start beep=2", FALSE},
        // Full numbers up to a day; signs and letters make text.
        CommandCase{u"-rec -m 200", "rec start max=200", FALSE},
        CommandCase{u"-rec -m 86400", "rec start max=86400", FALSE},
        CommandCase{u"-rec -m 86401", "refused 30223", FALSE},
        CommandCase{u"-rec -m 99999999999999999999", "refused 30223", FALSE},
        CommandCase{u"-rec -m +60", "rec start", FALSE},
        CommandCase{u"-rec -m 60s", "rec start", FALSE},
        CommandCase{u"-rec -m -5", "rec start", FALSE},
        CommandCase{u"-rec unknown -x 12 -b", "rec start", TRUE},
        CommandCase{u"-rec -f \"\\My Documents\\open quote.wav", "rec start file=\\My Documents\\open quote.wav",
                    FALSE},
        CommandCase{u"-play", "play start", FALSE},
        CommandCase{u"-play -f \"\\My Documents\\a b.wav\" -next 1", "play start path=\\My Documents\\a b.wav next=2",
                    FALSE},
        CommandCase{u"-play -next -f http://host/x.ogg", "play start next=1", FALSE},
        CommandCase{u"-play -next 300 -b", "play start next=2", TRUE},
        CommandCase{u"-stop", "stop", FALSE},
        CommandCase{u"-stop -b", "stop", TRUE},
        CommandCase{u"-exit", "exit", FALSE},
        CommandCase{u"  -exit  ", "exit", FALSE},
        CommandCase{u"-callprepare \"Anne;;Smith\"", "rec call caller=Anne;;Smith", TRUE},
        CommandCase{u"-callprepare", "rec call", TRUE},
        CommandCase{u"-callprepare -b", "rec call", TRUE},
        CommandCase{u"-callstart", "toggle", TRUE},
        CommandCase{u"-callstop", "stop", TRUE},
        // (PhoneBackground is set by default.)
        // Options match exactly, with case; other first tokens do nothing.
        CommandCase{u"-REC", "", FALSE},
        CommandCase{u"-Exit", "", FALSE},
        CommandCase{u"-exits", "", FALSE},
        CommandCase{u"exit", "", FALSE},
        CommandCase{u"12 -exit", "", FALSE},
        CommandCase{u"\"-exit\"", "", FALSE},
        CommandCase{u"", "", FALSE},
        CommandCase{u"\"", "", FALSE}));

// A format is used only when it is complete and in range.
INSTANTIATE_TEST_SUITE_P(
    Fmt, Commands,
    testing::Values(
        CommandCase{u"-rec -fmt \"OGG encoder\" 3 22050 16 1",
                    "rec start fmt=OGG encoder/q2/22050Hz/16b/1ch/align2/44100Bps/tag1/cb18", FALSE},
        CommandCase{u"-rec -b -fmt wav 1 8000 8 2 -m 5",
                    "rec start max=5 fmt=wav/q0/8000Hz/8b/2ch/align2/16000Bps/tag1/cb18", TRUE},
        CommandCase{u"-rec -fmt wav 256 44100 16 2",
                     "rec start fmt=wav/q255/44100Hz/16b/2ch/align4/176400Bps/tag1/cb18", FALSE},
        CommandCase{u"-rec -fmt wav 0 22050 16 1", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 257 22050 16 1", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 3 22050 16", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 3 22050 16 0", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 3 22050 x 1 -o", "rec start overwrite", FALSE},
        CommandCase{u"-rec -fmt 3 22050 16 1", "rec start", FALSE},
        CommandCase{u"-rec -fmt \"\" 3 22050 16 1", "rec start", FALSE},
        CommandCase{u"-rec -fmt abcdefghijklmnopqrstuvwxyz012345 3 22050 16 1", "rec start", FALSE},
        CommandCase{u"-rec -fmt abcdefghijklmnopqrstuvwxyz01234 3 22050 16 1",
                    "rec start fmt=abcdefghijklmnopqrstuvwxyz01234/q2/22050Hz/16b/1ch/align2/44100Bps/tag1/cb18", FALSE},
        CommandCase{u"-rec -fmt wav 3 22050 16 65536", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 3 4294967295 16 8", "rec start", FALSE},
        CommandCase{u"-rec -fmt wav 3 22050 65535 65535", "rec start", FALSE}));

TEST_F(CommandLineTest, CallOptionsStayBehindAsThePhoneSettingSays) {
  for (DWORD phoneBackground : {0u, 1u}) {
    TheSettings.SetDword(kSettingPhoneBackground, phoneBackground);
    for (const char16_t* text : {u"-callprepare \"Anne;;Smith\"", u"-callstart", u"-callstop"}) {
      Run(text);
      EXPECT_EQ(m_commandLine.StaysInBackground(), static_cast<BOOL>(phoneBackground)) << Narrow(text);
    }
    Run(u"-stop");
    EXPECT_FALSE(m_commandLine.StaysInBackground()) << "reset by every command line";
  }
}

TEST_F(CommandLineTest, TextsOf260CharactersOrMoreAreIgnored) {
  const std::u16string start = u"-rec -f \\";
  for (size_t length : {259u, 260u, 261u, 4096u}) {
    std::u16string text = start + std::u16string(length - start.size(), u'a');
    const std::string expected = length < 260 ? "rec start file=\\" + std::string(length - start.size(), 'a') : "";
    EXPECT_EQ(Run(text), expected) << length;
  }
  m_target.calls.clear();
  m_commandLine.Execute(nullptr);
  EXPECT_EQ(m_target.calls, "");
}

TEST_F(CommandLineTest, AnExistingFileOrFolderIsPlayed) {
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\My Documents\\a b.wav"), "RIFF"));
  EXPECT_EQ(Run(u"\\My Documents\\a b.wav"), "play start path=\\My Documents\\a b.wav");
  EXPECT_EQ(Run(u"\\My Documents"), "play start path=\\My Documents");
  EXPECT_EQ(Run(u"\\My Documents\\missing.wav"), "");
}

// Events stored with the real action types, in the schedule of a program
// in the device.
class ScheduledEvents : public CommandLineTest {
 protected:
  void SetUp() override {
    CommandLineTest::SetUp();
    CreateDirectoryW(u"\\Program Files", nullptr);  // may exist
    ASSERT_TRUE(CreateDirectoryW(u"\\Program Files\\Vocel", nullptr));
    ScheduleEventList list;
    ASSERT_TRUE(list.AddType(GetRecordEventActionType()));
    ASSERT_TRUE(list.AddType(GetPlayEventActionType()));
    RecordEventAction record;
    record.SetAfterRecording(AfterRecording::ExitAndPowerOff);
    AddEvent(&list, u"Morning News", 8, 120, &record);
    PlayEventAction play;
    play.SetFilePath(u"\\My Documents\\wake.wav");
    AddEvent(&list, u"Wake up", 11, 0, &play);
    ScheduleFile file(&list);
    ASSERT_TRUE(file.Write(u"\\Program Files\\Vocel\\Vocel.sch"));

    ASSERT_TRUE(m_manager.Init(u"\\Program Files\\Vocel\\Vocel.exe", nullptr));
    ASSERT_TRUE(m_manager.AddActionType(GetRecordEventActionType()));
    ASSERT_TRUE(m_manager.AddActionType(GetPlayEventActionType()));
    m_target.scheduler = &m_manager;
  }

  // A disabled weekly event: nothing is armed.
  static void AddEvent(ScheduleEventList* list, const WCHAR* name, WORD hour, DWORD seconds, EventAction* action) {
    ScheduleEvent event;
    event.SetName(name);
    event.start.wHour = hour;
    event.start.wMinute = 0;
    event.enabled = 0;
    event.weekdays = kMonday;
    event.lengthSeconds = seconds;
    event.actionTypeId = action->TypeId();
    DWORD size = 0;
    ASSERT_TRUE(action->GetParams(nullptr, &size));
    std::vector<BYTE> params(size);
    ASSERT_TRUE(action->GetParams(params.data(), &size));
    ASSERT_TRUE(event.SetParams(params.data(), static_cast<DWORD>(params.size())));
    ASSERT_TRUE(list->Add(&event, TRUE));
  }

  ScheduleManager m_manager;
};

TEST_F(ScheduledEvents, RunByNameInAnyCase) {
  EXPECT_EQ(Run(u"Morning News"), "rec start max=120 poweroff");
  EXPECT_EQ(Run(u"MORNING news"), "rec start max=120 poweroff");
  EXPECT_EQ(Run(u"wake up"), "play start path=\\My Documents\\wake.wav");
  EXPECT_EQ(Run(u"Evening News"), "");
  EXPECT_FALSE(m_commandLine.RunScheduledEvent(u"Evening News"));
  EXPECT_TRUE(m_commandLine.RunScheduledEvent(u"Wake Up"));
}

TEST(CommandTokenizer, SplitsIntoOptionsNumbersAndTexts) {
  CommandTokenizer tokens;
  ASSERT_TRUE(tokens.Reset(u" -a \"b c\"12 -5 12a 007\t\"\" x\"y\" \"end"));
  struct Expected {
    CommandToken type;
    const char* text;
  };
  const Expected expected[] = {
      {CommandToken::Option, "-a"},   {CommandToken::Text, "b c"},   {CommandToken::Number, "12"},
      {CommandToken::Option, "-5"},   {CommandToken::Text, "12a"},   {CommandToken::Number, "007"},
      {CommandToken::Text, ""},       {CommandToken::Text, "x\"y\""}, {CommandToken::Text, "end"},
  };
  for (const Expected& token : expected) {
    ASSERT_TRUE(tokens.NextToken()) << token.text;
    EXPECT_EQ(tokens.Type(), token.type) << token.text;
    EXPECT_EQ(Narrow(tokens.Token()), token.text);
  }
  EXPECT_FALSE(tokens.NextToken());
  EXPECT_EQ(tokens.Type(), CommandToken::End);
  EXPECT_FALSE(tokens.NextToken()) << "stays at the end";
  EXPECT_EQ(tokens.ReadNumber(), 0u);
}

TEST(CommandTokenizer, ReadsNumbersWholeAndTextsThatFit) {
  CommandTokenizer tokens;
  ASSERT_TRUE(tokens.Reset(u"4294967295 4294967296 abc abcd -x 7"));
  EXPECT_EQ(tokens.ReadNumber(), 4294967295u);
  EXPECT_EQ(tokens.ReadNumber(), 4294967295u) << "larger numbers stay at the top";
  WCHAR text[4];
  EXPECT_TRUE(tokens.ReadText(text, 4));
  EXPECT_EQ(Narrow(text), "abc");
  EXPECT_FALSE(tokens.ReadText(text, 4)) << "does not fit";
  EXPECT_EQ(Narrow(text), "");
  EXPECT_FALSE(tokens.ReadText(text, 4)) << "an option is no text";
  EXPECT_FALSE(tokens.ReadText(text, 4)) << "a number is no text";
  EXPECT_FALSE(tokens.Reset(nullptr));
  EXPECT_FALSE(tokens.NextToken());
}

}  // namespace
