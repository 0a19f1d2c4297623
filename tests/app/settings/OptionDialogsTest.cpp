// The associations, bookmark options and filters dialogs, driven through
// their messages over a registry of fake decoders and the settings store.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings/AssociationsDialog.h"
#include "app/bookmarks/BookmarkCommands.h"
#include "app/bookmarks/BookmarkOptionsDialog.h"
#include "app/bookmarks/BookmarkView.h"
#include "app/settings/FiltersDialog.h"
#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "foundation/FileTypes.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"
#include "support/TestDevice.h"

namespace {

using dialog_test::AnswerBoxes;
using dialog_test::AskedBoxes;
using dialog_test::Command;
using dialog_test::TextOf;
using dialog_test::WhenDialogRuns;

// The bookmark and filters fixtures load TheSettings from this key before each test. The test of
// damaged values opens the same key under HKEY_LOCAL_MACHINE and writes to it past the store, so
// both ways must name one key.
constexpr WCHAR kSettingsKey[] = u"\\Software\\Tarvo\\OptionsTest";

// Only BST_CHECKED counts, so an indeterminate box reads as unchecked. The result is a plain TRUE
// or FALSE, which lets tests compare it with expressions such as c.show != 0.
BOOL Checked(HWND dialog, int box) {
  return IsDlgButtonChecked(dialog, box) == BST_CHECKED;
}

// BM_CLICK makes the button act as if tapped, so the dialog also gets its click notification;
// setting the check state directly would skip that. SendMessageW returns after the click is
// handled, so the next line of a script sees its effect.
void Click(HWND dialog, int box) {
  SendMessageW(GetDlgItem(dialog, box), BM_CLICK, 0, 0);
}

// --- Associations --------------------------------------------------------------------------

constexpr WCHAR kProgram[] = u"\\Program Files\\Vocel\\Vocel.exe";
// GiveToOtherProgram writes this same path into its open command, followed by " %1". The two must
// stay equal, as tests compare the program looked up with this constant.
constexpr WCHAR kOtherProgram[] = u"\\Windows\\player.exe";

// The ids have gaps, so they are listed and not counted up from the first. Their order is the
// order in which Run reports the boxes: the first two entries are the ones the tests expect for
// mp3 and wav.
const int kBoxes[kAssociationBoxCount] = {1205, 1212, 1213, 1247, 1248, 1249, 1255,
                                          1256, 1257, 1258, 1259, 1260, 1261, 1262};

// Reports success but hands out a null pointer. That is enough here, as the tests look at what the
// dialog makes of names, extensions and types and need no working decoder.
BOOL NoDecoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = nullptr;
  return TRUE;
}

// The components the next registry is made of.
std::vector<CodecDescriptor> s_components;

// Hands out a pointer into s_components and no copy. A test therefore sets the vector before Run
// and leaves it alone until Run has returned.
BOOL CurrentFormats(const CodecDescriptor** out, int* count, DWORD) {
  *out = s_components.data();
  *count = static_cast<int>(s_components.size());
  return TRUE;
}

// The extensions form a list of zero-terminated texts closed by an empty one. In u"a1\0a2\0" the
// written zero ends a2 and the literal's own terminator closes the list, so the trailing \0 must
// not be dropped.
CodecDescriptor Decoder(const WCHAR* name, const WCHAR* extensions) {
  return {name, extensions, kCodecTypeDecoder, 0, NoDecoder};
}

// What an associations dialog showed and what its message boxes said.
struct AssociationsRun {
  std::vector<std::string> shown;  // "ext" or "ext+" when checked
  // Each entry is the text of a box, a bar and its caption, as in "...|Tarvo". The order is that
  // in which the boxes were asked.
  std::vector<std::string> boxes;
};

// The registry carries over from one Run to the next inside a test. Several tests rely on this: a
// first Run associates a type and a second one finds its box checked or gives it back.
class AssociationsTest : public testing::Test {
 protected:
  void SetUp() override {
    // CreateDirectoryW makes one level at a time, so \Program Files has to come before the folder
    // inside it.
    for (const WCHAR* folder : {u"\\Program Files", u"\\Program Files\\Vocel", u"\\Windows"})
      CreateDirectoryW(folder, nullptr);
    // The programs must exist as files, whatever their content: a type cannot be pointed at a
    // program that is not there, as the test with Gone.exe shows.
    for (const char* program : {"\\Program Files\\Vocel\\Vocel.exe", "\\Windows\\player.exe"})
      ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath(program), "x"));
    // The encoder is there to be ignored. Its ogg must not get a box, so the tests that use this
    // set expect mp3 and wav alone.
    s_components = {Decoder(u"Mpeg decoder", u"mp3\0"), Decoder(u"Wave decoder", u"wav\0"),
                    {u"Ogg encoder", u"ogg\0", kCodecTypeEncoder, 0, NoDecoder}};
  }
  void TearDown() override { s_components.clear(); }

  // Points a type at another program through a class of its own, as other
  // programs do.
  static void GiveToOtherProgram(const WCHAR* dotted, const WCHAR* className) {
    // An association takes two steps: the extension's default value names a class, and that
    // class's Shell\Open\Command names the program. For .mp3 and mp3file the command lands in
    // mp3file\Shell\Open\Command.
    ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, dotted, nullptr, className));
    std::u16string command = std::u16string(className) + u"\\Shell\\Open\\Command";
    ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, command.c_str(), nullptr, u"\\Windows\\player.exe %1"));
  }

  static std::u16string ProgramOf(const WCHAR* dotted) {
    WCHAR program[MAX_PATH];
    return GetAssociatedExe(dotted, program, nullptr) ? program : u"<none>";
  }

  // Runs the dialog over a registry of s_components; script acts on the
  // open dialog, which is then ended with Done.
  AssociationsRun Run(const std::function<void(HWND)>& script, const WCHAR* program = kProgram,
                      std::vector<int> answers = {IDOK, IDOK, IDOK}) {
    // The checks here are EXPECT ones because ASSERT cannot be used in a function that returns a
    // value. A null registry therefore needs the explicit return before it is used.
    CodecRegistry* registry = CreateCodecRegistry();
    EXPECT_NE(registry, nullptr);
    if (!registry)
      return {};
    EXPECT_TRUE(registry->Load(nullptr, CurrentFormats));
    AssociationsDialog dialog(nullptr, registry, program);
    // The test gives up its reference before the dialog opens, so every run also shows that the
    // dialog does not depend on its caller keeping the registry.
    registry->Release();
    AssociationsRun run;
    // The answers have to be queued before DoModal, since message boxes come up while that call is
    // still running.
    AnswerBoxes(answers);
    // The callback runs inside DoModal, so the locals it captures by reference are still alive. It
    // notes the boxes before the script acts: run.shown is the state on opening, whatever the
    // script clicks later.
    WhenDialogRuns([&](HWND window) {
      for (int box : kBoxes) {
        HWND item = GetDlgItem(window, box);
        // Boxes without an extension exist but are hidden. IsWindowVisible also needs a visible
        // parent, so this can be asked only while the dialog is showing.
        if (IsWindowVisible(item))
          run.shown.push_back(TextOf(item) + (Checked(window, box) ? "+" : ""));
      }
      script(window);
      // Without this command the modal loop would go on and DoModal would not return.
      Command(window, kDoneCommand);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The dialog's own count is checked against the boxes really visible, in every test that goes
    // through Run.
    EXPECT_EQ(dialog.GetShownCount(), static_cast<int>(run.shown.size()));
    run.boxes = AskedBoxes();
    return run;
  }
};

TEST_F(AssociationsTest, ShowsOneBoxPerDecoderExtensionCheckedWhenTheProgramOpensIt) {
  // One type opens with the program and the other with a different one, so a dialog that checked
  // every box, or none, would fail. Opening and closing alone must raise no message box.
  ASSERT_TRUE(RegisterFileType(u".wav", kProgram, TRUE, nullptr, 0, FALSE, nullptr));
  GiveToOtherProgram(u".mp3", u"mp3file");
  const AssociationsRun run = Run([](HWND) {});
  EXPECT_EQ(run.shown, (std::vector<std::string>{"mp3", "wav+"}));
  EXPECT_TRUE(run.boxes.empty());
}

TEST_F(AssociationsTest, RegistryWithoutDecodersShowsNoBoxes) {
  s_components = {{u"Ogg encoder", u"ogg\0", kCodecTypeEncoder, 0, NoDecoder}};
  // With nothing to associate the command still reports success: the heading is followed by an
  // empty list, and no failure part is added.
  const AssociationsRun run = Run([](HWND window) { Command(window, IDC_ASSOCIATIONS_ASSOCIATE); });
  EXPECT_TRUE(run.shown.empty());
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"You have successfully associated following file types:\n\n|Tarvo"}));
}

TEST_F(AssociationsTest, ExtensionsBeyondTheBoxesTooLongOrRepeatedAreLeftOut) {
  // There are 14 boxes. The first decoder fills 8 (a1 to a8), abcdefgh is dropped for its 8
  // letters while abcdefg with 7 takes the ninth, and A1 repeats a1 in another case. That leaves 5
  // boxes for b1 to b5; b6 and b7 find none.
  s_components = {Decoder(u"Many", u"a1\0a2\0a3\0a4\0a5\0a6\0a7\0a8\0"),
                  Decoder(u"Long", u"abcdefgh\0abcdefg\0"),
                  Decoder(u"Again", u"A1\0b1\0b2\0b3\0b4\0b5\0b6\0b7\0")};
  const AssociationsRun run = Run([](HWND window) { Command(window, IDC_ASSOCIATIONS_SELECT_ALL); });
  // No entry has a "+", as Run notes the boxes before the script selects them all.
  EXPECT_EQ(run.shown, (std::vector<std::string>{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "abcdefg", "b1",
                                                 "b2", "b3", "b4", "b5"}));
}

TEST_F(AssociationsTest, SelectAllChecksOnlyTheShownBoxes) {
  std::vector<bool> checked;
  Run([&checked](HWND window) {
    Command(window, IDC_ASSOCIATIONS_SELECT_ALL);
    for (int box : kBoxes)
      checked.push_back(Checked(window, box));
  });
  std::vector<bool> expected(kAssociationBoxCount, false);
  // All 14 boxes are read, hidden ones included. Only the first two, mp3 and wav, may be checked:
  // a hidden checked box could not be seen or cleared by the user.
  expected[0] = expected[1] = true;
  EXPECT_EQ(checked, expected);
}

TEST_F(AssociationsTest, AssociateTakesCheckedTypesAndGivesUncheckedOnesBack) {
  GiveToOtherProgram(u".wav", u"wavfile");
  GiveToOtherProgram(u".mp3", u"mp3file");
  // The order matters. mp3 belongs to the other program first and is taken over here, so there is
  // an earlier program to return to when its box is cleared.
  ASSERT_TRUE(RegisterFileType(u".mp3", kProgram, TRUE, nullptr, 0, FALSE, nullptr));
  const AssociationsRun run = Run([](HWND window) {
    Click(window, IDC_ASSOCIATION_1);  // mp3 off
    Click(window, IDC_ASSOCIATION_2);  // wav on
    Command(window, IDC_ASSOCIATIONS_ASSOCIATE);
  });
  // The two clicks reverse this opening state. The message names only wav, the type taken; mp3,
  // given back without trouble, is not mentioned.
  EXPECT_EQ(run.shown, (std::vector<std::string>{"mp3+", "wav"}));
  EXPECT_EQ(run.boxes,
            (std::vector<std::string>{"You have successfully associated following file types:\n\nwav\n|Tarvo"}));
  EXPECT_EQ(ProgramOf(u".wav"), kProgram);
  EXPECT_EQ(ProgramOf(u".mp3"), kOtherProgram);
  // Given back, the type can be taken again and given back once more.
  Run([](HWND window) { Command(window, IDC_ASSOCIATIONS_RESTORE_ALL); });
  // The first run took wav from the other program. Restoring must find that program again from
  // what the registry kept, as the second run has a dialog of its own.
  EXPECT_EQ(ProgramOf(u".wav"), kOtherProgram);
}

TEST_F(AssociationsTest, TypesThatCouldNotBeAssociatedAreListedAsFailures) {
  // The program is not there: nothing can point at it.
  const WCHAR missing[] = u"\\Program Files\\Vocel\\Gone.exe";
  // wav already points at the missing program, so it counts as associated with nothing left to
  // register. mp3 has no class yet and would have to be registered, which fails.
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, u".wav", nullptr, u"Tarvo_wavfile"));
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, u"Tarvo_wavfile\\Shell\\Open\\Command", nullptr,
                             u"\"\\Program Files\\Vocel\\Gone.exe\" %1"));
  const AssociationsRun run = Run(
      [](HWND window) {
        Command(window, IDC_ASSOCIATIONS_SELECT_ALL);
        Command(window, IDC_ASSOCIATIONS_ASSOCIATE);
      },
      missing);
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"You have successfully associated following file types:\n\nwav\n\n"
                                                 "These file types could not be associated:\n\nmp3\n|Tarvo"}));
  // The failed attempt must not leave a half-made association behind.
  EXPECT_EQ(ProgramOf(u".mp3"), u"<none>");

  // wav opens checked and mp3 unchecked, so the clicks swap them. Now no type succeeds, and the
  // message starts with the failures and leaves out the success heading.
  const AssociationsRun onlyFailed = Run(
      [](HWND window) {
        Click(window, IDC_ASSOCIATION_1);  // mp3 on: fails again
        Click(window, IDC_ASSOCIATION_2);  // wav off
        Command(window, IDC_ASSOCIATIONS_ASSOCIATE);
      },
      missing);
  // wav points at the program through a class without the earlier one's
  // backup: it cannot be given back either.
  EXPECT_EQ(onlyFailed.boxes,
            (std::vector<std::string>{"These file types could not be associated:\n\nmp3\n\n"
                                      "These file types could not be given back to their earlier programs:\n\nwav\n|Tarvo"}));
}

TEST_F(AssociationsTest, RestoreAllGivesOwnTypesBackAndUnchecksEveryBox) {
  GiveToOtherProgram(u".wav", u"wavfile");
  GiveToOtherProgram(u".mp3", u"mp3file");
  ASSERT_TRUE(RegisterFileType(u".wav", kProgram, TRUE, nullptr, 0, FALSE, nullptr));
  std::vector<std::string> after;
  const AssociationsRun run = Run([&after](HWND window) {
    // A click changes only the box, not the registry. Restore All must still clear this box,
    // although there is nothing to give back for mp3.
    Click(window, IDC_ASSOCIATION_1);  // mp3, which never was the program's
    Command(window, IDC_ASSOCIATIONS_RESTORE_ALL);
    for (int box : {IDC_ASSOCIATION_1, IDC_ASSOCIATION_2})
      after.push_back(Checked(window, box) ? "checked" : "unchecked");
  });
  EXPECT_EQ(run.shown, (std::vector<std::string>{"mp3", "wav+"}));
  EXPECT_EQ(after, (std::vector<std::string>{"unchecked", "unchecked"}));
  EXPECT_EQ(run.boxes, (std::vector<std::string>{"You have successfully restored all associations.|Tarvo"}));
  EXPECT_EQ(ProgramOf(u".wav"), kOtherProgram);
  // mp3 was with the other program all along, so restoring must leave it there.
  EXPECT_EQ(ProgramOf(u".mp3"), kOtherProgram);
}

// A type that points at the program through a class of someone else's has
// no earlier program to give back: Restore All and Associate say so, and
// its box stays checked.
TEST_F(AssociationsTest, TypesThatCouldNotBeGivenBackAreReported) {
  GiveToOtherProgram(u".mp3", u"mp3file");
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, u".wav", nullptr, u"wavfile"));
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, u"wavfile\\Shell\\Open\\Command", nullptr,
                             u"\"\\Program Files\\Vocel\\Vocel.exe\" %1"));
  // Checks the starting point: the quoted command in a foreign class must resolve to the program.
  // Otherwise the wav box would open unchecked and the rest would prove nothing.
  ASSERT_EQ(ProgramOf(u".wav"), kProgram);
  std::vector<std::string> after;
  const AssociationsRun restore = Run([&after](HWND window) {
    Command(window, IDC_ASSOCIATIONS_RESTORE_ALL);
    for (int box : {IDC_ASSOCIATION_1, IDC_ASSOCIATION_2})
      after.push_back(Checked(window, box) ? "checked" : "unchecked");
  });
  EXPECT_EQ(restore.shown, (std::vector<std::string>{"mp3", "wav+"}));
  EXPECT_EQ(after, (std::vector<std::string>{"unchecked", "checked"}));
  EXPECT_EQ(restore.boxes,
            (std::vector<std::string>{"These file types could not be given back to their earlier programs:\n\nwav\n|Tarvo"}));
  // The failed restore leaves the association as it was, which is why the wav box is still checked
  // above.
  EXPECT_EQ(ProgramOf(u".wav"), kProgram);

  const AssociationsRun associate = Run([](HWND window) {
    Click(window, IDC_ASSOCIATION_1);  // mp3 on
    Click(window, IDC_ASSOCIATION_2);  // wav off: cannot be given back
    // One failure does not stop the other type: mp3 is taken although wav cannot be given back,
    // and one message box reports both, parted by an empty line.
    Command(window, IDC_ASSOCIATIONS_ASSOCIATE);
  });
  EXPECT_EQ(associate.boxes,
            (std::vector<std::string>{"You have successfully associated following file types:\n\nmp3\n\n"
                                      "These file types could not be given back to their earlier programs:\n\nwav\n|Tarvo"}));
  EXPECT_EQ(ProgramOf(u".mp3"), kProgram);
}

TEST_F(AssociationsTest, TheLongestExtensionIsAssociatedAndRestoredWhole) {
  // Seven letters is the longest extension that gets a box, as the test with abcdefgh shows.
  s_components = {Decoder(u"Long", u"abcdefg\0")};
  GiveToOtherProgram(u".abcdefg", u"longfile");
  Run([](HWND window) {
    Click(window, IDC_ASSOCIATION_1);
    Command(window, IDC_ASSOCIATIONS_ASSOCIATE);
  });
  EXPECT_EQ(ProgramOf(u".abcdefg"), kProgram);
  const AssociationsRun run = Run([](HWND window) { Command(window, IDC_ASSOCIATIONS_RESTORE_ALL); });
  EXPECT_EQ(run.shown, (std::vector<std::string>{"abcdefg+"}));
  EXPECT_EQ(ProgramOf(u".abcdefg"), kOtherProgram);
  // A name cut by one letter on its way to the registry would have made an association for
  // .abcdef.
  EXPECT_EQ(ProgramOf(u".abcdef"), u"<none>");
}

// --- Bookmark options ----------------------------------------------------------------------

struct OptionsRun {
  const char* name;
  DWORD show, ask;              // stored before
  std::vector<int> clicks;      // boxes clicked
  UINT end;                     // Done or Cancel
  DWORD storedShow, storedAsk;  // after
  // The log of MarksView: "on" or "off" for one ShowMarks call, and empty when the view must not
  // be called at all.
  const char* marks;            // what the slider was told
};

// googletest finds this by the type's namespace and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const OptionsRun& run, std::ostream* out) {
  *out << run.name;
}

class BookmarkOptions : public testing::TestWithParam<OptionsRun> {
 protected:
  void SetUp() override { ASSERT_TRUE(TheSettings.Load(kSettingsKey)); }
};

// Writes calls down as text, so one comparison covers which calls came, how many and in what
// order. An unexpected mark or reload would change the text; ShowPlayPosition is left out and may
// be called freely.
class MarksView final : public BookmarkView {
 public:
  HWND DialogParent() override { return nullptr; }
  void ShowStatus(const WCHAR*) override { m_log += "status;"; }
  void AddMark(DWORD, DWORD) override { m_log += "mark;"; }
  void ShowMarks(BOOL show) override { m_log += show ? "on" : "off"; }
  void ReloadMarks() override { m_log += "reload;"; }
  void ShowPlayPosition(DWORD) override {}
  std::string m_log;
};

TEST_P(BookmarkOptions, OpensWithTheSettingsAndStoresOnlyOnDone) {
  const OptionsRun& c = GetParam();
  TheSettings.SetDword(kSettingBMShow, c.show);
  TheSettings.SetDword(kSettingBMAsk, c.ask);
  MarksView view;
  // The options command is served by the view and the dialog function alone, so the other
  // collaborators are null. Other commands may need them.
  BookmarkCommands commands(&view, nullptr, nullptr, nullptr, nullptr, RunBookmarkOptionsDialog);
  std::vector<BOOL> shown;
  WhenDialogRuns([&](HWND window) {
    shown = {Checked(window, IDC_BOOKMARK_OPTIONS_SHOW), Checked(window, IDC_BOOKMARK_OPTIONS_ASK)};
    for (int box : c.clicks)
      Click(window, box);
    Command(window, c.end);
  });
  // OnCommand returns after the dialog has closed, so the settings and the log hold their final
  // state below.
  EXPECT_TRUE(commands.OnCommand(kCmdBookmarkOptions));
  // Comparing with 0 turns any stored value into TRUE or FALSE: 7 must show as a checked box.
  EXPECT_EQ(shown, (std::vector<BOOL>{c.show != 0, c.ask != 0}));
  EXPECT_EQ(TheSettings.GetDword(kSettingBMShow), c.storedShow);
  EXPECT_EQ(TheSettings.GetDword(kSettingBMAsk), c.storedAsk);
  EXPECT_EQ(view.m_log, c.marks);
}

// In the first case show goes from 0 to 1 and ask from 1 to 0 by one click each, and the marks are
// switched on. With Cancel the same clicks leave both at 1 and the view is not told.
INSTANTIATE_TEST_SUITE_P(
    Runs, BookmarkOptions,
    testing::Values(
        OptionsRun{"DoneStoresBoth", 0, 1, {IDC_BOOKMARK_OPTIONS_SHOW, IDC_BOOKMARK_OPTIONS_ASK}, kDoneCommand, 1, 0,
                   "on"},
        OptionsRun{"DoneHidesTheMarks", 1, 0, {IDC_BOOKMARK_OPTIONS_SHOW}, kDoneCommand, 0, 0, "off"},
        OptionsRun{"CancelKeepsBoth", 1, 1, {IDC_BOOKMARK_OPTIONS_SHOW, IDC_BOOKMARK_OPTIONS_ASK}, IDCANCEL, 1, 1, ""},
        // Any value other than 0 counts as on and is stored as 1.
        OptionsRun{"OddValuesCountAsOn", 7, 0xFFFFFFFF, {}, kDoneCommand, 1, 1, "on"}),
    [](const testing::TestParamInfo<OptionsRun>& info) { return std::string(info.param.name); });

// --- Filters -------------------------------------------------------------------------------

// NoiseOn, Noise, GainOn, Gain, VASOn.
struct FilterValues {
  // Levels are rows counted from 0, so a noise of 2 is the row "3 - Strong". The fields are filled
  // by position throughout, so their order must not change.
  DWORD noiseOn, noise, gainOn, gain, vasOn;
  bool operator==(const FilterValues& o) const {
    return noiseOn == o.noiseOn && noise == o.noise && gainOn == o.gainOn && gain == o.gain && vasOn == o.vasOn;
  }
};

void PrintTo(const FilterValues& v, std::ostream* out) {
  *out << "{" << v.noiseOn << ", " << v.noise << ", " << v.gainOn << ", " << v.gain << ", " << v.vasOn << "}";
}

void StoreFilters(const FilterValues& v) {
  TheSettings.SetDword(kSettingNoiseOn, v.noiseOn);
  TheSettings.SetDword(kSettingNoise, v.noise);
  TheSettings.SetDword(kSettingGainOn, v.gainOn);
  TheSettings.SetDword(kSettingGain, v.gain);
  TheSettings.SetDword(kSettingVASOn, v.vasOn);
}

// Reads through the store and not the registry, so the tests see the values the rest of the
// program would get. The order has to match the fields of FilterValues.
FilterValues StoredFilters() {
  return {TheSettings.GetDword(kSettingNoiseOn), TheSettings.GetDword(kSettingNoise),
          TheSettings.GetDword(kSettingGainOn), TheSettings.GetDword(kSettingGain),
          TheSettings.GetDword(kSettingVASOn)};
}

// What the dialog shows: boxes, selected rows (-1: none) and whether each
// list can be used.
struct FiltersShown {
  // The rows are LRESULT because that is what LB_GETCURSEL returns, with LB_ERR for no selection.
  // The two enabled fields can also be -1 from LevelsUsable, a value no expectation contains, so
  // arrows out of step with their list fail the test.
  BOOL noiseOn;
  LRESULT noise;
  BOOL noiseEnabled;
  BOOL gainOn;
  LRESULT gain;
  BOOL gainEnabled;
  BOOL vasOn;
  bool operator==(const FiltersShown& o) const {
    return noiseOn == o.noiseOn && noise == o.noise && noiseEnabled == o.noiseEnabled && gainOn == o.gainOn &&
           gain == o.gain && gainEnabled == o.gainEnabled && vasOn == o.vasOn;
  }
};

void PrintTo(const FiltersShown& s, std::ostream* out) {
  *out << "{noise " << s.noiseOn << " row " << s.noise << " enabled " << s.noiseEnabled << ", gain " << s.gainOn
       << " row " << s.gain << " enabled " << s.gainEnabled << ", vas " << s.vasOn << "}";
}

// Whether a level list can be used; -1 when its arrows do not follow it, as
// arrows left working beside a greyed list still change its level.
BOOL LevelsUsable(HWND window, int list, int arrows) {
  const BOOL listEnabled = IsWindowEnabled(GetDlgItem(window, list));
  return listEnabled == IsWindowEnabled(GetDlgItem(window, arrows)) ? listEnabled : -1;
}

// Only reads the controls, so a script may call it several times to follow a change. The dialog
// must still be open.
FiltersShown ShownFilters(HWND window) {
  HWND noise = GetDlgItem(window, IDC_FILTERS_NOISE);
  HWND gain = GetDlgItem(window, IDC_FILTERS_GAIN);
  return {Checked(window, IDC_FILTERS_NOISE_ON),
          SendMessageW(noise, LB_GETCURSEL, 0, 0),
          LevelsUsable(window, IDC_FILTERS_NOISE, IDC_FILTERS_NOISE_SPIN),
          Checked(window, IDC_FILTERS_GAIN_ON),
          SendMessageW(gain, LB_GETCURSEL, 0, 0),
          LevelsUsable(window, IDC_FILTERS_GAIN, IDC_FILTERS_GAIN_SPIN),
          Checked(window, IDC_FILTERS_VAS_ON)};
}

class FiltersTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TheSettings.Load(kSettingsKey)); }

  // Runs the dialog: script acts on it, then it ends with end.
  int Run(const std::function<void(HWND)>& script, UINT end) {
    // The callback runs within RunFiltersDialog, while script and end are still alive. The command
    // after the script closes the dialog and decides the result: IDOK for Done, IDCANCEL for
    // Cancel.
    WhenDialogRuns([&](HWND window) {
      script(window);
      Command(window, end);
    });
    return RunFiltersDialog(nullptr);
  }
};

TEST_F(FiltersTest, OpensWithTheStoredFilters) {
  // Gain is off but has level 4: its list must be greyed and still show row 4, so the level is not
  // lost from view while the filter is off.
  StoreFilters({1, 2, 0, 4, 1});
  FiltersShown shown = {};
  std::vector<std::string> rows;
  EXPECT_EQ(Run(
                [&](HWND window) {
                  shown = ShownFilters(window);
                  for (int list : {IDC_FILTERS_NOISE, IDC_FILTERS_GAIN}) {
                    for (int row = 0; row < SendMessageW(GetDlgItem(window, list), LB_GETCOUNT, 0, 0); ++row) {
                      // LB_GETTEXT does not know the size of the buffer, so it must hold the
                      // longest row; "2 - Moderate" needs 13 characters with its terminator.
                      WCHAR text[64] = {};
                      SendMessageW(GetDlgItem(window, list), LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
                      rows.push_back(dialog_test::Utf8(text));
                    }
                  }
                },
                IDCANCEL),
            IDCANCEL);
  EXPECT_EQ(shown, (FiltersShown{TRUE, 2, TRUE, FALSE, 4, FALSE, TRUE}));
  EXPECT_EQ(rows, (std::vector<std::string>{"1 - Soft", "2 - Moderate", "3 - Strong", "4 - Stronger", "5 - Full",
                                            "1 - Soft", "2 - Moderate", "3 - Loud", "4 - Louder", "5 - Full"}));
}

TEST_F(FiltersTest, ClickingABoxEnablesOrDisablesItsList) {
  // Noise starts off and gain on. The first two clicks swap them and the third switches noise off
  // again, so the noise list is seen both enabled and disabled. The selected rows stay at 0.
  StoreFilters({0, 0, 1, 0, 0});
  std::vector<FiltersShown> shown;
  Run(
      [&](HWND window) {
        Click(window, IDC_FILTERS_NOISE_ON);
        Click(window, IDC_FILTERS_GAIN_ON);
        shown.push_back(ShownFilters(window));
        Click(window, IDC_FILTERS_NOISE_ON);
        shown.push_back(ShownFilters(window));
      },
      IDCANCEL);
  // Stops here if the script did not run to its end, as the next lines index both entries.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], (FiltersShown{TRUE, 0, TRUE, FALSE, 0, FALSE, FALSE}));
  EXPECT_EQ(shown[1], (FiltersShown{FALSE, 0, FALSE, FALSE, 0, FALSE, FALSE}));
}

struct FiltersEnd {
  const char* name;
  UINT end;
  FilterValues stored;  // before; the dialog switches every filter and picks rows 3 and 1
  FilterValues after;
  int result;
};

void PrintTo(const FiltersEnd& end, std::ostream* out) {
  *out << end.name;
}

// Takes Run and SetUp from FiltersTest and adds only the parameter interface. TestWithParam would
// bring in testing::Test a second time.
class FiltersEnding : public FiltersTest, public testing::WithParamInterface<FiltersEnd> {};

TEST_P(FiltersEnding, StoresEveryChoiceOnlyOnDone) {
  const FiltersEnd& c = GetParam();
  StoreFilters(c.stored);
  EXPECT_EQ(Run(
                [](HWND window) {
                  for (int box : {IDC_FILTERS_NOISE_ON, IDC_FILTERS_GAIN_ON, IDC_FILTERS_VAS_ON})
                    Click(window, box);
                  // For the Done case {0, 0, 1, 4, 0} becomes {1, 3, 0, 1, 1}. The gain level
                  // changes from 4 to 1 even though its filter has just been switched off, so a
                  // level is stored whatever its switch says.
                  dialog_test::PickListRow(window, IDC_FILTERS_NOISE, 3);
                  dialog_test::PickListRow(window, IDC_FILTERS_GAIN, 1);
                },
                c.end),
            c.result);
  EXPECT_EQ(StoredFilters(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, FiltersEnding,
    testing::Values(FiltersEnd{"Done", kDoneCommand, {0, 0, 1, 4, 0}, {1, 3, 0, 1, 1}, IDOK},
                    FiltersEnd{"Cancel", IDCANCEL, {0, 0, 1, 4, 0}, {0, 0, 1, 4, 0}, IDCANCEL}),
    [](const testing::TestParamInfo<FiltersEnd>& info) { return std::string(info.param.name); });

TEST_F(FiltersTest, LevelsOutsideTheRowsSelectNothingAndAreKept) {
  // The rows run from 0 to 4, so 5 is just past the end and 0xFFFFFFFF far beyond it. Done must
  // write back the noise level 5 and not the LB_ERR the list reports for its missing selection.
  StoreFilters({1, 5, 1, 0xFFFFFFFF, 0});
  FiltersShown shown = {};
  EXPECT_EQ(Run([&shown](HWND window) { shown = ShownFilters(window); }, kDoneCommand), IDOK);
  EXPECT_EQ(shown, (FiltersShown{TRUE, LB_ERR, TRUE, TRUE, LB_ERR, TRUE, FALSE}));
  EXPECT_EQ(StoredFilters(), (FilterValues{1, 5, 1, 0xFFFFFFFF, 0}));
}

// Values of the wrong size read as their defaults; those of the wrong type
// are read as they are (a short text reads as a large level).
TEST_F(FiltersTest, DamagedStoredValuesShowTheirFallbacks) {
  RegKey key(kSettingsKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(nullptr, TRUE));
  // Two bytes where a DWORD takes four: the value is refused for its size and the box shows its
  // default, off.
  const BYTE twoBytes[] = {1, 0};
  ASSERT_EQ(RegSetValueExW(key.Handle(), u"NoiseOn", 0, REG_BINARY, twoBytes, sizeof twoBytes), ERROR_SUCCESS);
  // With its terminator this text is four bytes, the size of a DWORD. Read as one it gives 0x33,
  // the code of the digit 3, which is beyond the last row and so selects nothing.
  ASSERT_TRUE(key.SetString(u"Noise", u"3"));
  ASSERT_TRUE(key.SetDword(u"GainOn", 1));
  // Thirteen characters with the terminator make 26 bytes, the wrong size for a DWORD, so the
  // level falls back to 0 and the first row is selected.
  ASSERT_TRUE(key.SetString(u"Gain", u"2 - Moderate"));
  key.Close();
  // SetUp loaded the store before the values were damaged, so it has to load them again.
  ASSERT_TRUE(TheSettings.Load(kSettingsKey));
  FiltersShown shown = {};
  EXPECT_EQ(Run([&shown](HWND window) { shown = ShownFilters(window); }, kDoneCommand), IDOK);
  EXPECT_EQ(shown, (FiltersShown{FALSE, LB_ERR, FALSE, TRUE, 0, TRUE, FALSE}));
  // Done stores what was read: the fallbacks replace the damaged values, while 0x33 is kept like
  // any level outside the rows.
  EXPECT_EQ(StoredFilters(), (FilterValues{0, 0x33, 1, 0, 0}));
}

}  // namespace
