// The settings dialog and its pages driven through their messages, on a
// store of their own, fake encoders and the device's registry: what each
// page shows, what its Done stores (all or nothing), that a bad field keeps
// the page open, and that only the settings dialog's Done changes the
// program's settings and the shell's key table.

#include "app/settings/SettingsDialog.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/transport/FakeEncoders.h"
#include "app/system/Application.h"
#include "app/settings/FilesSettingsPage.h"
#include "filemanager/dialogs/FolderChoice.h"
#include "app/settings/InputSettingsPage.h"
#include "app/settings/PhoneSettingsPage.h"
#include "app/settings/QualityPreset.h"
#include "app/settings/RecordingSettingsPage.h"
#include "app/settings/SystemIntegration.h"
#include "app/window/TransportButtons.h"
#include "audio/codecs/CodecRegistry.h"
#include "foundation/ChoiceList.h"
#include "foundation/HwKeyManager.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"

namespace {

using dialog_test::AnswerBoxes;
using dialog_test::AskedBoxes;
using dialog_test::Command;
using dialog_test::PickListRow;
using dialog_test::TextOf;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;

// The settings store, the key table and StoredButtons all use this key, so they have to change
// together. StoredButtons opens it under HKEY_LOCAL_MACHINE.
const WCHAR kStoreKey[] = u"\\Software\\Tarvo\\SettingsTest";
constexpr UINT kRecordKey = 0xC1;  // App Button 1

// Put in place of the real unregister function by RecordingPageTest. It reports success without
// touching a key, so the tests do not depend on what the shell holds.
BOOL FakeUnregister(UINT, UINT) {
  return TRUE;
}

std::string Setting(const SettingsStore& store, const WCHAR* name) {
  WCHAR text[kSettingTextChars];
  store.GetString(name, text);
  return Utf8(text);
}

// SetWindowTextW replaces the whole text and is not held to an edit control's typing limit. A test
// of that limit has to use TypeInto instead.
void SetText(HWND dialog, int id, const std::u16string& text) {
  SetWindowTextW(GetDlgItem(dialog, id), text.c_str());
}

bool Checked(HWND dialog, int id) {
  return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

bool Enabled(HWND dialog, int id) {
  return IsWindowEnabled(GetDlgItem(dialog, id)) != 0;
}

// CheckDlgButton changes only the state and sends no notification, so BN_CLICKED is sent by hand.
// The state is set first, so that the page finds the new value when it handles the click.
void Click(HWND dialog, int id, bool check) {
  CheckDlgButton(dialog, id, check ? BST_CHECKED : BST_UNCHECKED);
  Command(dialog, id, BN_CLICKED, GetDlgItem(dialog, id));
}

// The ASSERT leaves only this function, not the calling test. The value is written to the registry
// and stays there until the next call replaces it.
void WriteMute(DWORD value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"ControlPanel\\Volume", 0, nullptr, 0, 0, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"Mute", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// Starts from a zeroed struct, so the rest of the name field is defined when the preset is stored
// as raw bytes. The copy includes the terminator: "Mono encoder" has 12 characters, so 13 are
// copied. The length is not checked here, so a name must fit encoderName.
QualityPreset Preset(const char16_t* encoder, DWORD rate, WORD channels, BYTE quality) {
  QualityPreset preset = {};
  std::memcpy(preset.encoderName, encoder, (std::char_traits<char16_t>::length(encoder) + 1) * sizeof(WCHAR));
  preset.format.format = {WAVE_FORMAT_PCM, channels, rate, 0, 0, 16, kFormatBlockCbSize};
  preset.format.quality = quality;
  return preset;
}

class SettingsPageTest : public testing::Test {
 protected:
  // Derived fixtures call this first, because they add to the store loaded here. The empty answer
  // list also starts a new record of asked boxes, which the counts of AskedBoxes rely on.
  void SetUp() override {
    ASSERT_TRUE(m_store.Load(kStoreKey));
    AnswerBoxes({});
  }

  // Runs the page with script, which ends it; the page's result.
  template <typename Page, typename... Extra>
  int RunPage(std::function<void(HWND)> script, Extra... extra) {
    Page page(nullptr, &m_store, extra...);
    // The script is queued before DoModal, which returns only when the page has ended. A script
    // that never ends its page would therefore hang the test.
    WhenDialogRuns(script);
    return page.DoModal();
  }

  SettingsStore m_store;
};

// --- Files page --------------------------------------------------------------------------

struct FilesCase {
  // Becomes the suffix of the test's name, so it must be unique among the cases and hold only
  // letters and digits.
  const char* name;
  std::u16string folder;
  std::u16string pattern;
  std::u16string dateFormat;
  // Otherwise the control id of the one edit box that is wrong, which is also where the cursor
  // must end up.
  int badField;  // 0: everything valid
};

class FilesPageFields : public SettingsPageTest, public testing::WithParamInterface<FilesCase> {};

// One bad field stores nothing, shows the error once and keeps the page
// open with the cursor in that field; valid fields are stored together.
TEST_P(FilesPageFields, StoresAllOrNothing) {
  const FilesCase& c = GetParam();
  // The old values are read from the store instead of being written out here, so the comparison
  // for a bad field holds whatever the defaults are.
  const std::string folderBefore = Setting(m_store, kSettingRecDir);
  const std::string nameBefore = Setting(m_store, kSettingFileName);
  const std::string dateBefore = Setting(m_store, kSettingDateDirFormat);
  bool stayedOpen = false;
  HWND focused = nullptr;
  HWND expectedFocus = nullptr;
  const int result = RunPage<FilesSettingsPage>([&](HWND page) {
    SetText(page, IDC_SETTINGS_EDIT1, c.folder);
    SetText(page, IDC_SETTINGS_EDIT2, c.pattern);
    SetText(page, IDC_SETTINGS_EDIT3, c.dateFormat);
    // This change is valid in each case. With a bad field elsewhere it must be held back too, so
    // kSettingDateDir stays 0; with valid fields it becomes 1.
    Click(page, IDC_SETTINGS_CHECK2, true);
    Command(page, kDoneCommand);
    if (!c.badField)
      return;
    // Runs only while the page's loop goes on.
    WhenDialogRuns([&, page](HWND) {
      // The outer script has returned by the time this runs, so page is captured by value. The
      // captured references are to locals of the test body, which outlive RunPage.
      stayedOpen = IsWindow(page);
      // Focus has to be read before the Cancel below, while the page and its edit boxes still
      // exist.
      focused = GetFocus();
      expectedFocus = GetDlgItem(page, c.badField);
      Command(page, IDCANCEL);
    });
  });
  // If Done had wrongly closed the page on a bad field, the second script would never have run and
  // would still be counted here. With valid fields no second script is queued, so the count is 0
  // as well.
  EXPECT_EQ(dialog_test::PendingScripts(), 0u) << "the page ended";
  if (!c.badField) {
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Setting(m_store, kSettingRecDir), Utf8(c.folder.c_str()));
    EXPECT_EQ(Setting(m_store, kSettingFileName), Utf8(c.pattern.c_str()));
    EXPECT_EQ(Setting(m_store, kSettingDateDirFormat), Utf8(c.dateFormat.c_str()));
    EXPECT_EQ(m_store.GetDword(kSettingDateDir), 1u);
    EXPECT_TRUE(AskedBoxes().empty());
    return;
  }
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(focused, expectedFocus);
  EXPECT_EQ(AskedBoxes().size(), 1u) << "the error is shown once";
  EXPECT_EQ(Setting(m_store, kSettingRecDir), folderBefore);
  EXPECT_EQ(Setting(m_store, kSettingFileName), nameBefore);
  EXPECT_EQ(Setting(m_store, kSettingDateDirFormat), dateBefore);
  EXPECT_EQ(m_store.GetDword(kSettingDateDir), 0u);
}

// The longest text the page accepts, 260 characters with the terminator. LongestTexts reaches the
// same length for the folder with one backslash and 258 letters.
const std::u16string k259(259, u'n');

// Each failing case has exactly one invalid field, so the expected focus is unambiguous. A new
// case with two bad fields would also test the order in which the page checks them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilesPageFields,
    testing::Values(FilesCase{"Valid", u"\\Storage Card\\Memos", u"Memo %Y-%M-%D", u"%Y%M", 0},
                    FilesCase{"LongestTexts", u"\\" + std::u16string(258, u'f'), k259, k259, 0},
                    FilesCase{"ColonInName", u"\\Memos", u"Memo: %h", u"%Y", IDC_SETTINGS_EDIT2},
                    FilesCase{"RelativeFolder", u"Memos", u"Memo", u"%Y", IDC_SETTINGS_EDIT1},
                    FilesCase{"EmptyFolder", u"", u"Memo", u"%Y", IDC_SETTINGS_EDIT1},
                    FilesCase{"BadFolderCharacter", u"\\Me|mos", u"Memo", u"%Y", IDC_SETTINGS_EDIT1},
                    FilesCase{"BadDateFormat", u"\\Memos", u"Memo", u"%Y?", IDC_SETTINGS_EDIT3},
                    FilesCase{"EmptyName", u"\\Memos", u"", u"%Y", IDC_SETTINGS_EDIT2},
                    FilesCase{"DotsName", u"\\Memos", u"..", u"%Y", IDC_SETTINGS_EDIT2},
                    FilesCase{"DotsInFolder", u"\\Memos\\..", u"Memo", u"%Y", IDC_SETTINGS_EDIT1},
                    FilesCase{"EmptyDateFormat", u"\\Memos", u"Memo", u"", IDC_SETTINGS_EDIT3}),
    [](const testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

// Typed text stops at 259 characters; the date format box follows its
// check box.
TEST_F(SettingsPageTest, FilesPageLimitsTextAndEnablesTheDateFormatWithItsBox) {
  std::string kept;
  // Starts as the opposite of the expected value, as enabledOn does, so a script that never ran
  // fails the test instead of passing it.
  bool enabledOff = true;
  bool enabledOn = false;
  RunPage<FilesSettingsPage>([&](HWND page) {
    HWND edit = GetDlgItem(page, IDC_SETTINGS_EDIT2);
    // The old text is removed first, because it would count towards the limit. Of the 300
    // characters typed into the empty box, 259 stay and 41 are dropped.
    SetWindowTextW(edit, u"");
    dialog_test::TypeInto(edit, std::u16string(300, u'x'));
    kept = TextOf(edit);
    Click(page, IDC_SETTINGS_CHECK2, false);
    enabledOff = Enabled(page, IDC_SETTINGS_EDIT3);
    Click(page, IDC_SETTINGS_CHECK2, true);
    enabledOn = Enabled(page, IDC_SETTINGS_EDIT3);
    Command(page, IDCANCEL);
  });
  EXPECT_EQ(kept.size(), 259u);
  EXPECT_FALSE(enabledOff);
  EXPECT_TRUE(enabledOn);
}

// Takes the place of the folder dialog. The folder buffer works both ways: it arrives with the
// text typed on the page and leaves with the choice, and TRUE tells the page to take it. The
// checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
BOOL ChooseCardFolder(HWND, const WCHAR* title, WCHAR* folder, const WCHAR*) {
  WCHAR openFolder[64];
  LoadResString(IDS_OPEN_FOLDER, openFolder, 64);
  EXPECT_EQ(Utf8(title), Utf8(openFolder));
  EXPECT_EQ(Utf8(folder), "\\Start");
  wcscpy(folder, u"\\Storage Card\\Chosen");
  return TRUE;
}

TEST_F(SettingsPageTest, FilesPageBrowseWritesTheChosenFolderBack) {
  SetFolderChooser(ChooseCardFolder);
  std::string shown;
  RunPage<FilesSettingsPage>([&](HWND page) {
    SetText(page, IDC_SETTINGS_EDIT1, u"\\Start");
    // Command returns only after the chooser has run and the page has handled its answer, so the
    // edit box can be read right after it.
    Command(page, IDS_CMD_BROWSE);
    shown = TextOf(GetDlgItem(page, IDC_SETTINGS_EDIT1));
    Command(page, IDCANCEL);
  });
  // The chooser outlives the page, so it is taken out again. Otherwise the next test would get
  // this function instead of the real folder dialog.
  SetFolderChooser(nullptr);
  EXPECT_EQ(shown, "\\Storage Card\\Chosen");
}

// Ends the Select Folder dialog once it is up (its loop may take messages
// before its window shows) with end; *title gets its title.
void EndFolderDialog(UINT end, std::string* title) {
  // Finds the dialog by its caption and queues itself again until the window is visible, which
  // lets the message loop run between tries. The pointer title is copied into each retry, so the
  // string must live until the dialog has ended.
  WhenDialogRuns([end, title](HWND) {
    HWND folder = FindWindowW(nullptr, u"Open folder");
    if (!folder || !IsWindowVisible(folder)) {
      EndFolderDialog(end, title);
      return;
    }
    *title = TextOf(folder);
    Command(folder, end);
  });
}

// Without a chooser of its own the page runs the Select Folder dialog at
// the typed folder; its OK writes the folder back, Cancel leaves the text.
TEST_F(SettingsPageTest, FilesPageBrowseRunsTheFolderDialog) {
  // The folder must exist for the dialog to open at it. CreateDirectoryW fails on an existing
  // folder, so the test also needs a device without \Memos.
  ASSERT_TRUE(CreateDirectoryW(u"\\Memos", nullptr));
  for (UINT end : {UINT(IDOK), UINT(IDCANCEL)}) {
    std::string title;
    std::string shown;
    RunPage<FilesSettingsPage>([&](HWND page) {
      SetText(page, IDC_SETTINGS_EDIT1, u"\\Memos");
      // Queued before Browse, because that command does not return until the folder dialog has
      // closed.
      EndFolderDialog(end, &title);
      Command(page, IDS_CMD_BROWSE);
      shown = TextOf(GetDlgItem(page, IDC_SETTINGS_EDIT1));
      Command(page, IDCANCEL);
    });
    EXPECT_EQ(title, "Open folder");
    // The same text is right for both ends: OK writes back the folder the dialog opened at, and
    // Cancel leaves what was typed.
    EXPECT_EQ(shown, "\\Memos");
  }
}

// --- Phone page --------------------------------------------------------------------------

TEST_F(SettingsPageTest, PhonePageWithoutAutomaticRecordingStoresOnlyThatSwitch) {
  // Stored as on, so that the 0 expected at the end can only come from the page's Done.
  m_store.SetDword(kSettingPhoneAutoRec, 1);
  const std::string nameBefore = Setting(m_store, kSettingPhoneFileName);
  bool fieldsEnabled = true;
  RunPage<PhoneSettingsPage>([&](HWND page) {
    // A colon is not allowed in a name. With automatic recording off the page must neither
    // complain about it nor store it.
    SetText(page, IDC_SETTINGS_EDIT2, u"bad:name");
    Click(page, IDC_SETTINGS_CHECK1, false);
    // Joined with "or", so a single control left enabled is enough to fail the test.
    fieldsEnabled = Enabled(page, IDC_SETTINGS_CHECK2) || Enabled(page, IDC_SETTINGS_EDIT1) ||
                    Enabled(page, IDC_SETTINGS_EDIT2) || Enabled(page, IDC_SETTINGS_CHECK3);
    Command(page, kDoneCommand);
  });
  EXPECT_FALSE(fieldsEnabled);
  EXPECT_EQ(m_store.GetDword(kSettingPhoneAutoRec), 0u);
  EXPECT_EQ(Setting(m_store, kSettingPhoneFileName), nameBefore);
  EXPECT_TRUE(AskedBoxes().empty()) << "nothing else is checked";
}

TEST_F(SettingsPageTest, PhonePageChecksTheSubfolderOnlyWhenItIsUsed) {
  struct Case {
    bool inSubfolder;
    std::u16string subfolder;
    bool stored;
  };
  // The first case is refused with one box, because the question mark is in a subfolder that is
  // used. The second has the same text but the subfolder is off, so the page stores. The third is
  // valid and in use.
  for (const Case& c : {Case{true, u"Calls?", false}, Case{false, u"Calls?", true}, Case{true, u"Calls", true}}) {
    // Each case starts from freshly loaded settings and an empty record of boxes, so nothing
    // stored or asked in one case counts in the next.
    ASSERT_TRUE(m_store.Load(kStoreKey));
    AnswerBoxes({});
    bool subfolderEnabled = !c.inSubfolder;
    RunPage<PhoneSettingsPage>([&](HWND page) {
      // Automatic recording is switched on first, because the page keeps its other fields disabled
      // while it is off, and the subfolder's state is read below.
      Click(page, IDC_SETTINGS_CHECK1, true);
      Click(page, IDC_SETTINGS_CHECK2, c.inSubfolder);
      subfolderEnabled = Enabled(page, IDC_SETTINGS_EDIT1);
      SetText(page, IDC_SETTINGS_EDIT1, c.subfolder);
      SetText(page, IDC_SETTINGS_EDIT2, u"Call %F");
      Command(page, kDoneCommand);
      Command(page, IDCANCEL);  // ends a page that a bad field kept open
    });
    EXPECT_EQ(subfolderEnabled, c.inSubfolder);
    // The file name is valid in each case, so whether it arrived in the store shows whether the
    // page stored its fields as a whole.
    EXPECT_EQ(Setting(m_store, kSettingPhoneFileName) == "Call %F", c.stored) << Utf8(c.subfolder.c_str());
    EXPECT_EQ(m_store.GetDword(kSettingPhoneAutoRec), c.stored ? 1u : 0u);
    EXPECT_EQ(AskedBoxes().size(), c.stored ? 0u : 1u);
    if (c.stored && c.inSubfolder) {
      EXPECT_EQ(Setting(m_store, kSettingPhoneSub), "Calls");
    }
  }
}

// --- Recording page ----------------------------------------------------------------------

class RecordingPageTest : public SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    m_buttons.Init();
    // Replaced before Load and before a key is assigned, so an unregister call from then on
    // reaches the fake.
    m_buttons.SetUnregisterFunction(FakeUnregister);
    m_buttons.Load(kStoreKey, nullptr);
  }
  HwKeyManager m_buttons;
};

TEST_F(RecordingPageTest, BeepsFollowTheSystemSoundsAndStayUnchangedWhenOff) {
  struct Case {
    DWORD mute;
    bool enabled;
  };
  // Only 0x2 enables the boxes. 0x5 is not zero but lacks that bit, so a page that merely tested
  // for a value other than zero would fail here.
  for (const Case& c : {Case{0, false}, Case{0x5, false}, Case{0x2, true}}) {
    WriteMute(c.mute);
    m_store.SetDword(kSettingBeepBegin, 1);
    m_store.SetDword(kSettingBeepEnd, 1);
    bool enabled = !c.enabled;
    bool checked = !c.enabled;
    RecordKeyMapping mapping;
    RunPage<RecordingSettingsPage>(
        [&](HWND page) {
          enabled = Enabled(page, IDC_SETTINGS_CHECK1) && Enabled(page, IDC_SETTINGS_CHECK2);
          checked = Checked(page, IDC_SETTINGS_CHECK1) && Checked(page, IDC_SETTINGS_CHECK2);
          // The state is changed without a click, so it changes even where the boxes are disabled.
          // With sounds off the stored 1 must survive this; with sounds on Done stores 0.
          CheckDlgButton(page, IDC_SETTINGS_CHECK1, BST_UNCHECKED);
          CheckDlgButton(page, IDC_SETTINGS_CHECK2, BST_UNCHECKED);
          // Changes a setting that does not depend on the sounds, which shows that Done stored the
          // page even when the beeps stay as they were.
          Click(page, IDC_SETTINGS_LIVE_MONITOR, true);
          Command(page, kDoneCommand);
        },
        static_cast<HwKeyManagerBase*>(&m_buttons), kCmdRecord, &mapping);
    EXPECT_EQ(enabled, c.enabled) << c.mute;
    EXPECT_EQ(checked, c.enabled) << c.mute;
    const DWORD expected = c.enabled ? 0 : 1;
    EXPECT_EQ(m_store.GetDword(kSettingBeepBegin), expected) << c.mute;
    EXPECT_EQ(m_store.GetDword(kSettingBeepEnd), expected) << c.mute;
    EXPECT_EQ(m_store.GetDword(kSettingLiveMonitor), 1u);
    EXPECT_EQ(mapping.vk, 0u) << "no key for Record";
  }
}

// Without a Record key the box is disabled; with one, Done only asks for
// the mapping, which the page does not apply itself.
TEST_F(RecordingPageTest, RecordButtonBoxNeedsAnAppButtonAndOnlyAsksForTheMapping) {
  struct Case {
    UINT key;
    bool enabled;
  };
  // No key, a key that is not an app button, and an app button. Only the last may enable the box.
  for (const Case& c : {Case{0, false}, Case{'5', false}, Case{kRecordKey, true}}) {
    // Frees the key left by the case before, or by Load in the first round, so Record has at most
    // the key of this case. The number 1205 must stay the same command as kCmdRecord, by which the
    // page looks for the key.
    UINT vk = 0;
    if (m_buttons.GetKeyForCommand(1205, &vk))
      m_buttons.UnassignKey(vk);
    if (c.key)
      m_buttons.AssignKey(c.key, 1205);
    bool enabled = !c.enabled;
    RecordKeyMapping mapping;
    RunPage<RecordingSettingsPage>(
        [&](HWND page) {
          enabled = Enabled(page, IDC_SETTINGS_RECORD_KEY);
          // The box gets checked even when it is disabled. That mapping.vk stays 0 in the first
          // two cases shows that Done ignores a disabled box.
          Click(page, IDC_SETTINGS_RECORD_KEY, true);
          Command(page, kDoneCommand);
        },
        static_cast<HwKeyManagerBase*>(&m_buttons), kCmdRecord, &mapping);
    EXPECT_EQ(enabled, c.enabled) << c.key;
    EXPECT_EQ(mapping.vk, c.enabled ? kRecordKey : 0u);
    EXPECT_EQ(mapping.mapToProgram, c.enabled ? TRUE : FALSE);
    EXPECT_FALSE(IsKeyMappedToProgram(kRecordKey)) << "the page leaves the shell alone";
  }
}

// --- Input page --------------------------------------------------------------------------

class InputPageTest : public SettingsPageTest {
 protected:
  void SetUp() override {
    SettingsPageTest::SetUp();
    m_registry = format_test::CreateFakeEncoderRegistry();
    ASSERT_NE(m_registry, nullptr);
    std::string error;
    // The free space behind the expected times: 16 kbit/s is 2000 bytes a second, so 8000000 bytes
    // last 4000 seconds, or 1 hour 6 minutes 40 seconds. The second card's single byte is less
    // than a second, which shows as no time.
    ASSERT_TRUE(device::InsertCard(u"Storage Card", 8000000, &error)) << error;
    ASSERT_TRUE(device::InsertCard(u"Full Card", 1, &error)) << error;
    m_store.SetString(kSettingRecDir, u"\\Storage Card");
    const QualityPreset mono = Preset(u"Mono encoder", 8000, 1, 0);  // 16 kbit/s
    // The preset settings are the rows of the page's list: SpeechHigh is row 2, MusicLow row 3 and
    // MusicHigh row 4. The cases below depend on this order.
    m_store.SetBinary(kSettingSpeechHigh, &mono, sizeof mono);
    const QualityPreset broken = Preset(u"Broken encoder", 8000, 1, 0);
    m_store.SetBinary(kSettingMusicLow, &broken, sizeof broken);
    // One byte short on purpose. The page must show nothing for a preset of the wrong size instead
    // of reading it.
    m_store.SetBinary(kSettingMusicHigh, &mono, sizeof mono - 1);
  }
  // Gives back the reference from CreateFakeEncoderRegistry. The pages that used the registry have
  // ended by then, since RunPage returns only after its page.
  void TearDown() override { m_registry->Release(); }

  struct Shown {
    // The same value as LB_ERR, which the list returns when no row is selected.
    int row = -1;
    std::string format;
    std::string time;
  };
  // Reads the live controls, so it has to be called from a script while the page is open.
  static Shown Lines(HWND page) {
    Shown shown;
    shown.row = static_cast<int>(SendMessageW(GetDlgItem(page, IDC_SETTINGS_LIST), LB_GETCURSEL, 0, 0));
    shown.format = TextOf(GetDlgItem(page, IDC_SETTINGS_FORMAT_LINE));
    shown.time = TextOf(GetDlgItem(page, IDC_SETTINGS_TIME_LINE));
    return shown;
  }

  CodecRegistry* m_registry = nullptr;
};

TEST_F(InputPageTest, ShowsTheFormatAndTimeOfTheSelectedPreset) {
  struct Case {
    const char* name;
    DWORD recId;
    const char16_t* folder;
    Shown expected;
    DWORD storedRecId;
  };
  const Case cases[] = {
      {"Usable", 2, u"\\Storage Card", {2, "MON, 8000 Hz, 16 bits, mono, 16 kbps", "1 hours 6 minutes 40 seconds"}, 2},
      {"FullStorage", 2, u"\\Full Card", {2, "MON, 8000 Hz, 16 bits, mono, 16 kbps", ""}, 2},
      {"NoEncoder", 3, u"\\Storage Card", {3, "", ""}, 3},
      // A preset naming an encoder that is not installed says so.
      {"EncoderNotInstalled", 0, u"\\Storage Card", {0, "TAF encoder is not installed.", ""}, 0},
      {"PresetOfWrongSize", 4, u"\\Storage Card", {4, "", ""}, 4},
      // The preset a recording would take is the one shown and stored.
      {"RecIdOutOfRange", 7, u"\\Storage Card", {1, "MON, 8000 Hz, 16 bits, mono, 16 kbps", "1 hours 6 minutes 40 seconds"},
       1},
  };
  const QualityPreset mono = Preset(u"Mono encoder", 8000, 1, 0);
  // Fills row 1, the row shown for the RecID 7 that is out of range. Done then stores 1, the row
  // on screen, and not the 7 it started from.
  m_store.SetBinary(kSettingSpeechMid, &mono, sizeof mono);
  for (const Case& c : cases) {
    m_store.SetDword(kSettingRecID, c.recId);
    m_store.SetString(kSettingRecDir, c.folder);
    Shown shown;
    RunPage<InputSettingsPage>(
        [&](HWND page) {
          shown = Lines(page);
          Command(page, kDoneCommand);
        },
        m_registry);
    EXPECT_EQ(shown.row, c.expected.row) << c.name;
    EXPECT_EQ(shown.format, c.expected.format) << c.name;
    EXPECT_EQ(shown.time, c.expected.time) << c.name;
    EXPECT_EQ(m_store.GetDword(kSettingRecID), c.storedRecId) << c.name;
  }
}

// Picking a row shows it and Done stores it; Change stores the edited
// preset at once, Cancel on the page keeps RecID.
TEST_F(InputPageTest, SelectionAndChangeReachTheStore) {
  // Differs from the row picked below, so a Cancel that stored the selection after all would be
  // noticed.
  m_store.SetDword(kSettingRecID, 0);
  Shown afterPick;
  Shown afterChange;
  const int result = RunPage<InputSettingsPage>(
      [&](HWND page) {
        PickListRow(page, IDC_SETTINGS_LIST, 2);
        afterPick = Lines(page);
        // Has to be queued before the Change command, which returns only when the format dialog
        // has ended.
        WhenDialogRuns([](HWND format) {
          PickListRow(format, IDC_FORMAT_QUALITY, 2);  // 8000 Hz at level 3: 32 kbit/s
          Command(format, kDoneCommand);
        });
        Command(page, IDC_SETTINGS_CHANGE_FORMAT);
        afterChange = Lines(page);
        Command(page, IDCANCEL);
      },
      m_registry);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(afterPick.format, "MON, 8000 Hz, 16 bits, mono, 16 kbps");
  EXPECT_EQ(afterChange.format, "MON, 8000 Hz, 16 bits, mono, 32 kbps");
  // 32 kbit/s is 4000 bytes a second, so the 8000000 bytes last 2000 seconds: 33 minutes 20
  // seconds, with the hours left out.
  EXPECT_EQ(afterChange.time, "33 minutes 20 seconds");
  EXPECT_EQ(m_store.GetDword(kSettingRecID), 0u);
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  // These are ASSERTs because the bytes are read as a QualityPreset below, which needs a found
  // value of exactly that size.
  ASSERT_TRUE(m_store.GetBinary(kSettingSpeechHigh, &bytes, &size));
  ASSERT_EQ(size, sizeof(QualityPreset));
  // The third row of the quality list is level 2 counted from zero; the preset was stored with
  // level 0.
  EXPECT_EQ(reinterpret_cast<const QualityPreset*>(bytes)->format.quality, 2);
}

TEST(RecordingTime, LeavesOutLeadingZerosAndCountsBeyondSixteenBits) {
  struct Case {
    ULONGLONG freeBytes;
    int kbps;
    const char* text;
  };
  // The time is bytes * 8 / (kbps * 1000), rounded down: 122000 bytes at 16 kbit/s give 61
  // seconds. Zeros after the first unit shown are kept, as in 1 hours 0 minutes 0 seconds. A rate
  // of zero or below gives no text. The last two cases need more than 32 bits for the seconds,
  // though the hours still fit.
  const Case cases[] = {
      {0, 16, ""},
      {1000, 0, ""},
      {1000, -1, ""},
      {1000, 16, ""},                                   // half a second
      {2000, 16, "1 seconds"},
      {122000, 16, "1 minutes 1 seconds"},
      {7200000, 16, "1 hours 0 minutes 0 seconds"},
      {0xFFFFFFFFull * 4096, 1, "39093746 hours 45 minutes 22 seconds"},  // 16 TB at 1 kbit/s
      {0xFFFFFFFFull * 65536, 1, "625499948 hours 6 minutes 0 seconds"},
  };
  for (const Case& c : cases) {
    WCHAR text[128];
    FormatRecordingTime(c.freeBytes, c.kbps, text, 128);
    EXPECT_EQ(Utf8(text), c.text) << c.freeBytes << " at " << c.kbps;
  }
}

// --- The settings dialog -----------------------------------------------------------------

class SettingsDialogTest : public RecordingPageTest {
 protected:
  void SetUp() override {
    RecordingPageTest::SetUp();
    // Assigned after the base SetUp, which loads the table. With this app button the Recording
    // page's key box is enabled, and the Buttons page has a key for Record.
    m_buttons.AssignKey(kRecordKey, 1205);
  }

  // Runs the settings dialog: page is opened and pageScript runs in it,
  // then the dialog ends with end.
  int Run(int page, std::function<void(HWND)> pageScript, UINT end) {
    SettingsDialog dialog(nullptr, &m_store, &m_buttons, kCmdRecord);
    WhenDialogRuns([page, end, pageScript](HWND settings) {
      // The page's loop starts with the chosen row, before the end arrives.
      WhenDialogRuns(pageScript);
      // Both messages are posted, not sent, so this script returns first and the dialog's own loop
      // takes them in order. The values are captured by copy, and pageScript is queued before the
      // row is chosen so that it runs in the page.
      PostMessageW(settings, kChoiceMessage, page, 0);
      PostMessageW(settings, WM_COMMAND, end, 0);
    });
    return dialog.Run();
  }
};

// Each row opens its page (the Buttons row is checked below).
TEST_F(SettingsDialogTest, RowsOpenTheirPages) {
  struct Case {
    SettingsPageIndex page;
    const char* caption;
  };
  for (const Case& c : {Case{SettingsPageIndex::Input, "Input"}, Case{SettingsPageIndex::Recording, "Recording"},
                        Case{SettingsPageIndex::Files, "Files"}, Case{SettingsPageIndex::Phone, "Phone"}}) {
    std::string caption;
    EXPECT_EQ(Run(static_cast<int>(c.page),
                  [&](HWND page) {
                    // The script must end the page itself, because the end that Run posts goes
                    // only to the settings dialog.
                    caption = TextOf(page);
                    Command(page, IDCANCEL);
                  },
                  IDCANCEL),
              IDCANCEL);
    EXPECT_EQ(caption, c.caption);
  }
}

// Page changes reach the program's settings and the shell's key table only
// with the settings dialog's Done.
TEST_F(SettingsDialogTest, OnlyDoneChangesTheSettingsAndTheShellsKeys) {
  // Cancel comes first and must leave no trace; Done then repeats the same steps and must change
  // both the folder and the key.
  for (UINT end : {UINT(IDCANCEL), UINT(kDoneCommand)}) {
    ASSERT_TRUE(m_store.Load(kStoreKey));
    // Removes a mapping left in the shell, so the FALSE expected after Cancel speaks about this
    // round only.
    RestoreHardwareKey(kRecordKey);
    const std::string before = Setting(m_store, kSettingRecDir);
    EXPECT_EQ(Run(static_cast<int>(SettingsPageIndex::Files),
                  [](HWND page) {
                    SetText(page, IDC_SETTINGS_EDIT1, u"\\Storage Card\\New");
                    Command(page, kDoneCommand);
                  },
                  end),
              end == IDCANCEL ? IDCANCEL : IDOK);
    EXPECT_EQ(Setting(m_store, kSettingRecDir), end == IDCANCEL ? before : "\\Storage Card\\New");

    // A second settings dialog within the same round. The page ends with Done in both rounds, so
    // only the end of the outer dialog makes the difference.
    EXPECT_EQ(Run(static_cast<int>(SettingsPageIndex::Recording),
                  [](HWND page) {
                    Click(page, IDC_SETTINGS_RECORD_KEY, true);
                    Command(page, kDoneCommand);
                  },
                  end),
              end == IDCANCEL ? IDCANCEL : IDOK);
    EXPECT_EQ(IsKeyMappedToProgram(kRecordKey), end == IDCANCEL ? FALSE : TRUE);
  }
}

TEST_F(SettingsDialogTest, ButtonsRowOpensTheAssignmentDialog) {
  std::string firstRow;
  Run(static_cast<int>(SettingsPageIndex::Buttons),
      [&](HWND page) {
        WCHAR text[64] = {};
        // Asks for column 1 of row 0; the row is the message's wParam. The buffer is zeroed, so it
        // reads as empty if the list returns nothing.
        LVITEMW item = {};
        item.iSubItem = 1;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(GetDlgItem(page, IDC_BUTTONS_LIST), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
        firstRow = Utf8(text);
        Command(page, IDCANCEL);
      },
      IDCANCEL);
  EXPECT_EQ(firstRow, "App Button 1") << "Record's key";
}

// The stored "HwKeys" bytes; empty when there are none.
std::string StoredButtons() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kStoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::string();
  // A value longer than 1024 bytes makes the query fail, which then gives an empty string just
  // like a missing value.
  char bytes[1024];
  DWORD size = sizeof bytes;
  const LONG result = RegQueryValueExW(key, u"HwKeys", nullptr, nullptr, reinterpret_cast<BYTE*>(bytes), &size);
  RegCloseKey(key);
  // Built with the size, because the data is binary and may contain zero bytes.
  return result == ERROR_SUCCESS ? std::string(bytes, size) : std::string();
}

// Keys assigned on the Buttons page count, are stored and are grabbed only
// when the settings dialog ends with Done; a cancelled settings dialog
// leaves the table, "HwKeys" and the grabbed keys as they were.
TEST_F(SettingsDialogTest, ButtonsPageChangesTakeEffectOnlyWithDone) {
  // A window that is never shown, used only as the target of the grabbed keys. It is set before
  // GrabAssigned, which needs to know where the keys go.
  HWND target = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  m_buttons.SetTargetWindow(target);
  m_buttons.GrabAssigned();
  ASSERT_TRUE(m_buttons.GetEntry(0)->grabbed) << "Record's key is held";
  // Writes the table first, so there are stored bytes to compare with. The ASSERT on before makes
  // sure that equal does not merely mean both are empty.
  ASSERT_TRUE(m_buttons.Save());
  const std::string before = StoredButtons();
  ASSERT_FALSE(before.empty());
  // Cancel has to run first: it leaves Record's key in place, so the Done round still has an
  // assignment for Reset All to remove.
  for (UINT end : {UINT(IDCANCEL), UINT(kDoneCommand)}) {
    EXPECT_EQ(Run(static_cast<int>(SettingsPageIndex::Buttons),
                  [](HWND page) {
                    Command(page, IDC_BUTTONS_RESET_ALL);
                    Command(page, kDoneCommand);
                  },
                  end),
              end == IDCANCEL ? IDCANCEL : IDOK);
    UINT vk = 0;
    if (end == IDCANCEL) {
      EXPECT_TRUE(m_buttons.GetKeyForCommand(1205, &vk));
      EXPECT_EQ(vk, kRecordKey);
      EXPECT_EQ(StoredButtons(), before) << "nothing written";
      EXPECT_TRUE(m_buttons.GetEntry(0)->grabbed);
    } else {
      EXPECT_FALSE(m_buttons.GetKeyForCommand(1205, &vk));
      EXPECT_NE(StoredButtons(), before);
    }
  }
  DestroyWindow(target);
}

}  // namespace
