// The program's dialogs on the screen: each is full screen above its soft
// keys at every default screen size with its controls inside and its texts
// whole, and looks as it did at 240x320 and 176x220 (golden hash).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "support/DialogDriver.h"
#include "app/bookmarks/BookmarkCollection.h"
#include "app/bookmarks/BookmarkManagerDialog.h"
#include "app/bookmarks/BookmarkTextDialog.h"
#include "app/window/AboutDialog.h"
#include "app/settings/AssociationsDialog.h"
#include "app/bookmarks/BookmarkOptionsDialog.h"
#include "app/settings/FiltersDialog.h"
#include "audio/codecs/CodecDescriptor.h"
#include "app/settings/ChangeFormatDialog.h"
#include "app/files/ExportDialog.h"
#include "app/files/RecordingPropertiesDialog.h"
#include "foundation/TextEntryDialog.h"
#include "foundation/ControlClasses.h"
#include "audio/codecs/CodecRegistry.h"
#include "app/transport/FakeEncoders.h"
#include "app/settings/SettingsStore.h"
#include "audio/filters/EqualizerDialog.h"
#include "audio/filters/EqualizerSettings.h"
#include "resources/resource.h"
#include "support/FakeDecoder.h"
#include "support/ScreenSupport.h"

namespace {

// Runs the dialog of a kind with a small fixed content; check runs while it
// is up.
typedef void (*DialogRunner)(const std::function<void(HWND)>& check);

// Set while a check ends its dialog itself, once the keys it presses are
// taken.
bool s_checkEnds = false;

// Runs check once the next dialog is up, then cancels that dialog.
void CheckThenCancel(const std::function<void(HWND)>& check) {
  dialog_test::WhenDialogRuns([&check](HWND window) {
    check(window);
    if (!s_checkEnds)
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
  });
}

// Runs the dialog, checked and cancelled.
void RunAndCheck(Dialog& dialog, const std::function<void(HWND)>& check) {
  CheckThenCancel(check);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

void RunBookmarkManager(const std::function<void(HWND)>& check) {
  BookmarkCollection collection;
  for (DWORD second : {10u, 70u, 3725u}) {
    Bookmark bookmark;
    ASSERT_TRUE(bookmark.SetPosition(second));
    ASSERT_TRUE(bookmark.SetText(second == 10 ? u"Intro" : nullptr));
    ASSERT_GE(collection.AddBookmark(u"\\My Documents\\Interview.wav", &bookmark), 0);
  }
  Bookmark other;
  ASSERT_TRUE(other.SetPosition(5));
  ASSERT_GE(collection.AddBookmark(u"\\My Documents\\Memo.wav", &other), 0);
  BookmarkManagerDialog dialog(nullptr, &collection);
  RunAndCheck(dialog, check);
}

void RunBookmarkText(const std::function<void(HWND)>& check) {
  ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\ScreensTest"));
  BookmarkTextDialog dialog(nullptr, TRUE, u"Door bell");
  RunAndCheck(dialog, check);
}

void RunEqualizer(const std::function<void(HWND)>& check) {
  EqualizerSettings* settings = EqualizerSettings::Create(nullptr, u"\\Software\\Tarvo\\ScreensTest");
  ASSERT_NE(settings, nullptr);
  settings->SetDialogMaker(&EqualizerDialog::Create);
  Dialog* dialog = nullptr;
  ASSERT_TRUE(settings->CreateDialog(nullptr, &dialog));
  ASSERT_NE(dialog, nullptr);
  RunAndCheck(*dialog, check);
  delete dialog;
  settings->Delete();
}

void RunChangeFormatShowing(BOOL showTime, const std::function<void(HWND)>& check) {
  ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\ScreensTest"));
  CodecRegistry* registry = format_test::CreateFakeEncoderRegistry();
  ASSERT_NE(registry, nullptr);
  // The second encoder: its one-row list, laid out after it was filled,
  // still shows the chosen row.
  QualityPreset preset = {};
  std::memcpy(preset.encoderName, u"Any encoder", sizeof u"Any encoder");
  ChangeFormatDialog dialog(nullptr, registry);
  registry->Release();
  CheckThenCancel(check);
  EXPECT_EQ(dialog.Run(&preset, nullptr, showTime), IDCANCEL);
}

// As export opens it.
void RunChangeFormat(const std::function<void(HWND)>& check) {
  RunChangeFormatShowing(FALSE, check);
}

// As the Input page opens it: with the recording time, the dialog scrolls
// at 176x220 and its lists narrow beside the scroll bar; all properties
// shown, stereo rows among them.
void RunChangeFormatWithTime(const std::function<void(HWND)>& check) {
  RunChangeFormatShowing(TRUE, [&check](HWND window) {
    SendMessageW(GetDlgItem(window, IDC_FORMAT_SHOW_ALL), BM_CLICK, 0, 0);
    check(window);
  });
}

void RunAbout(const std::function<void(HWND)>& check) {
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit));
  AboutDialog dialog(nullptr);
  RunAndCheck(dialog, check);
  UnregisterControlClasses();
}

void RunTextEntry(const std::function<void(HWND)>& check) {
  TextEntryDialog dialog(nullptr, u"Rename file", u"Enter file name:", u"Memo 1");
  RunAndCheck(dialog, check);
}

void RunProperties(const std::function<void(HWND)>& check) {
  CodecRegistry* registry = format_test::CreateFakeEncoderRegistry();
  ASSERT_NE(registry, nullptr);
  RecordingPropertiesDialog dialog(nullptr, registry);
  registry->Release();
  dialog.SetFile(u"\\My Documents\\Memo 1.wav", nullptr);
  RunAndCheck(dialog, check);
}

void RunExport(const std::function<void(HWND)>& check) {
  ASSERT_TRUE(RegisterControlClasses(kProgressCtrlClassBit));
  CodecRegistry* registry = format_test::CreateFakeEncoderRegistry();
  ASSERT_NE(registry, nullptr);
  testing_support::FakeDecoder decoder({WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, kFormatBlockCbSize}, 60000, 60000);
  ExportDialog dialog(nullptr, registry);
  registry->Release();
  CheckThenCancel(check);
  EXPECT_EQ(dialog.Run(u"\\My Documents\\Memo 1.wav", &decoder), IDCANCEL);
  UnregisterControlClasses();
}

// The option dialogs.
BOOL NoDecoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = nullptr;
  return TRUE;
}

BOOL TwoDecoders(const CodecDescriptor** out, int* count, DWORD) {
  static const CodecDescriptor kDecoders[] = {{u"Mpeg decoder", u"mp3\0", kCodecTypeDecoder, 0, NoDecoder},
                                              {u"Wave decoder", u"wav\0", kCodecTypeDecoder, 0, NoDecoder}};
  *out = kDecoders;
  *count = 2;
  return TRUE;
}

void RunAssociations(const std::function<void(HWND)>& check) {
  CodecRegistry* registry = CreateCodecRegistry();
  ASSERT_NE(registry, nullptr);
  ASSERT_TRUE(registry->Load(nullptr, TwoDecoders));
  AssociationsDialog dialog(nullptr, registry, u"\\Program Files\\Vocel\\Vocel.exe");
  registry->Release();
  RunAndCheck(dialog, check);
}

void RunBookmarkOptions(const std::function<void(HWND)>& check) {
  ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\ScreensTest"));
  BookmarkOptionsDialog dialog(nullptr);
  RunAndCheck(dialog, check);
}

void RunFilters(const std::function<void(HWND)>& check) {
  ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\ScreensTest"));
  TheSettings.SetDword(kSettingNoiseOn, 1);
  TheSettings.SetDword(kSettingNoise, 2);
  FiltersDialog dialog(nullptr);
  RunAndCheck(dialog, check);
}

struct DialogKind {
  const char* name;
  DialogRunner run;
  int mainControl;  // fills the dialog's width
  bool fillsHeight;  // and more than half its height
  testing_support::Goldens golden;  // at 240x320, 480x640 and 176x220
  int wholeRows = 0;  // a list box whose every row reads whole
};

const DialogKind kDialogs[] = {
    {"BookmarkManager", RunBookmarkManager, IDC_BOOKMARK_LIST, true, {0x643ff56142778df2ull, 0x1267d3dd9655f5f5ull, 0x3da0eb735eb5d40cull}},
    {"BookmarkText", RunBookmarkText, IDC_BOOKMARK_TEXT_EDIT, false, {0x80e087675b98ceb5ull, 0xe5522edd24ba83e3ull, 0xbdfb06530848f6f1ull}},
    {"ChangeFormat", RunChangeFormat, IDC_FORMAT_SHOW_ALL, false, {0x23ff87c445cf1119ull, 0xdfafe6f3b7d5bc9dull, 0x2f95a3918c70b1d0ull}, IDC_FORMAT_PROPERTIES},
    {"ChangeFormatWithTime", RunChangeFormatWithTime, IDC_FORMAT_SHOW_ALL, false, {0x2a8dc01095203e2full, 0x9a7957605754ae01ull, 0xac90b500eb6fb59dull}, IDC_FORMAT_PROPERTIES},
    {"About", RunAbout, IDC_ABOUT_TEXT, false, {0x3a658f7ac857be5cull, 0x15a88fc0d94e0973ull, 0xbe528a8d1f39fe44ull}},
    {"TextEntry", RunTextEntry, IDC_TEXT_ENTRY_EDIT, false, {0x5e1b54e8d72667dcull, 0x5812a234f56c3b5dull, 0x89faf1e82d39c3c8ull}},
    {"RecordingProperties", RunProperties, IDC_PROPERTIES_NAME, false, {0x8887e6c16b5c743eull, 0xd792fba67418c18eull, 0xc4fbffa8b2ba2c18ull}},
    {"Equalizer", RunEqualizer, IDC_EQ_ENABLE, false, {0xdc869f3df52a0071ull, 0xe9f56a665aed9f62ull, 0x22b0e1635b4e229full}},
    {"Export", RunExport, IDC_EXPORT_TARGET, false, {0xe3b8ffbe314cd96eull, 0x3758ad6d5fa96056ull, 0x702a281c51f3473full}},
    {"Associations", RunAssociations, IDC_ASSOCIATION_1, false, {0x8f21c6775ecdda52ull, 0x75f06cb915b4af32ull, 0xf158b0f44867ffd2ull}},
    {"BookmarkOptions", RunBookmarkOptions, IDC_BOOKMARK_OPTIONS_ASK, false, {0xfce5aa10cfbf3f12ull, 0x9551d7bb37589f62ull, 0x9d8b76c4e41db4e8ull}},
    {"Filters", RunFilters, IDC_FILTERS_NOISE_ON, false, {0x35de1c010852e1f5ull, 0xcb5b5859021df830ull, 0x9688dab987ea3291ull}},
};

struct ScreenCase {
  const DialogKind* dialog;
  int width;
  int height;
};

class ProgramDialogScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(ProgramDialogScreen, FillsTheScreenAboveTheSoftKeys) {
  const ScreenCase& c = GetParam();
  if (!testing_support::RunsOnScreen(c.width, c.height))
    return;
  c.dialog->run([&c](HWND window) {
    testing_support::ExpectFullScreenDialog(window, c.width, c.height, GetDlgItem(window, c.dialog->mainControl),
                                            c.dialog->fillsHeight, c.dialog->name, c.dialog->golden);
    testing_support::ExpectNoTextCut(window, c.dialog->name);
    if (c.dialog->wholeRows)
      testing_support::ExpectNoRowCut(GetDlgItem(window, c.dialog->wholeRows), c.dialog->name);
  });
}

std::vector<ScreenCase> AllScreens() {
  std::vector<ScreenCase> cases;
  for (const DialogKind& dialog : kDialogs) {
    for (const auto& size : testing_support::DialogScreenSizes())
      cases.push_back({&dialog, size.first, size.second});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramDialogScreen, testing::ValuesIn(AllScreens()),
                         [](const testing::TestParamInfo<ScreenCase>& info) {
                           return std::string(info.param.dialog->name) + "At" + std::to_string(info.param.width) +
                                  "x" + std::to_string(info.param.height);
                         });

// ---- Scrolling by key ----

// The control that must come into view, and whether it lies inside the
// dialog now.
int s_lastControl = 0;
bool LastControlShows(HWND dialog) {
  RECT row;
  GetWindowRect(GetDlgItem(dialog, s_lastControl), &row);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&row), 2);
  RECT client;
  GetClientRect(dialog, &client);
  return row.top >= 0 && row.bottom <= client.bottom;
}

bool s_shownAfterDown = false;
int s_presses = 0;
int s_pressed = 0;

// One Down a tick, so that the dialog paints every step; after the last,
// the last control must show and the dialog look as it does drawn again
// from nothing. Then it is cancelled.
// The next of s_presses Downs; false once all were pressed.
bool PressNextDown() {
  if (s_pressed >= s_presses)
    return false;
  ++s_pressed;
  keybd_event(VK_DOWN, 0, 0, 0);
  keybd_event(VK_DOWN, 0, KEYEVENTF_KEYUP, 0);
  return true;
}

void CALLBACK PressDownThenLookAgain(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  if (PressNextDown())
    return;
  KillTimer(dialog, timer);
  s_shownAfterDown = LastControlShows(dialog);
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  testing_support::ExpectSameWhenDrawnAgain(dialog, name);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// Once the dialog is up: looks at the last control, then presses Down and
// looks again.
void PressDownThenLook(bool* shownAtFirst) {
  s_shownAfterDown = false;
  s_pressed = 0;
  dialog_test::WhenDialogRuns([shownAtFirst](HWND window) {
    *shownAtFirst = LastControlShows(window);
    SetTimer(window, 1, 10, PressDownThenLookAgain);
  });
}

void ScrollProperties(bool* shownAtFirst) {
  CodecRegistry* registry = format_test::CreateFakeEncoderRegistry();
  ASSERT_NE(registry, nullptr);
  RecordingPropertiesDialog dialog(nullptr, registry);
  registry->Release();
  dialog.SetFile(u"\\My Documents\\Memo 1.wav", nullptr);
  PressDownThenLook(shownAtFirst);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// As many file types as the dialog has rows.
BOOL FourteenDecoders(const CodecDescriptor** out, int* count, DWORD) {
  static const CodecDescriptor kDecoders[] = {
      {u"A", u"aa\0", kCodecTypeDecoder, 0, NoDecoder}, {u"B", u"bb\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"C", u"cc\0", kCodecTypeDecoder, 0, NoDecoder}, {u"D", u"dd\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"E", u"ee\0", kCodecTypeDecoder, 0, NoDecoder}, {u"F", u"ff\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"G", u"gg\0", kCodecTypeDecoder, 0, NoDecoder}, {u"H", u"hh\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"I", u"ii\0", kCodecTypeDecoder, 0, NoDecoder}, {u"J", u"jj\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"K", u"kk\0", kCodecTypeDecoder, 0, NoDecoder}, {u"L", u"ll\0", kCodecTypeDecoder, 0, NoDecoder},
      {u"M", u"mm\0", kCodecTypeDecoder, 0, NoDecoder}, {u"N", u"nn\0", kCodecTypeDecoder, 0, NoDecoder}};
  *out = kDecoders;
  *count = 14;
  return TRUE;
}

void ScrollAssociations(bool* shownAtFirst) {
  CodecRegistry* registry = CreateCodecRegistry();
  ASSERT_NE(registry, nullptr);
  ASSERT_TRUE(registry->Load(nullptr, FourteenDecoders));
  AssociationsDialog dialog(nullptr, registry, u"\\Program Files\\Vocel\\Vocel.exe");
  registry->Release();
  PressDownThenLook(shownAtFirst);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

struct ScrollCase {
  const char* name;
  void (*run)(bool* shownAtFirst);
  int lastControl;
  int presses;  // Down presses that reach it
  int width;
  int height;
};

void PrintTo(const ScrollCase& scroll, std::ostream* out) { *out << scroll.name; }

class ScrollingByKey : public testing::TestWithParam<ScrollCase> {};

// A dialog that runs below a small screen: Down brings its last control
// into view, as the scroll bar does, whether the dialog has fields to focus
// (file types: the focus reaching the last one shows it) or only texts (a
// recording's properties).
TEST_P(ScrollingByKey, DownBringsTheLastControlIntoView) {
  const ScrollCase& c = GetParam();
  if (!testing_support::RunsOnScreen(c.width, c.height))
    return;
  s_lastControl = c.lastControl;
  s_presses = c.presses;
  bool shownAtFirst = true;
  c.run(&shownAtFirst);
  EXPECT_FALSE(shownAtFirst) << "the screen is high enough to show every row";
  EXPECT_TRUE(s_shownAfterDown);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ScrollingByKey,
    testing::Values(ScrollCase{"PropertiesAt176x220", ScrollProperties, IDC_PROPERTIES_CHANNELS, 20, 176, 220},
                    ScrollCase{"PropertiesAt240x320", ScrollProperties, IDC_PROPERTIES_CHANNELS, 20, 240, 320},
                    ScrollCase{"AssociationsAt176x220", ScrollAssociations, IDC_ASSOCIATION_14, 13, 176, 220},
                    ScrollCase{"AssociationsAt240x320", ScrollAssociations, IDC_ASSOCIATION_14, 13, 240, 320}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

// ---- Every list by key ----

std::set<int> s_focusedIds;  // each control that Down gave the focus

// One Down a tick, noting where the focus is before each; then the dialog
// is cancelled.
void CALLBACK PressDownNotingFocus(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  s_focusedIds.insert(GetDlgCtrlID(GetFocus()));
  if (PressNextDown())
    return;
  KillTimer(dialog, timer);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

struct ListsCase {
  const char* name;
  DialogRunner run;
  int switchOn;  // a check box that enables the lists, or 0
  int presses;   // Down presses that pass every field
  std::vector<int> lists;
};

void PrintTo(const ListsCase& lists, std::ostream* out) { *out << lists.name; }

class ListsByKey : public testing::TestWithParam<ListsCase> {};

// A keypad has no stylus: Down goes from field to field through the whole
// dialog, the one-row lists with their spinners among them, whose values
// Left and Right then step.
TEST_P(ListsByKey, DownReachesEveryList) {
  const ListsCase& c = GetParam();
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  s_focusedIds.clear();
  s_pressed = 0;
  s_presses = c.presses;
  s_checkEnds = true;
  c.run([&c](HWND window) {
    if (c.switchOn)
      SendMessageW(GetDlgItem(window, c.switchOn), BM_CLICK, 0, 0);
    SetTimer(window, 1, 10, PressDownNotingFocus);
  });
  s_checkEnds = false;
  for (int list : c.lists)
    EXPECT_EQ(s_focusedIds.count(list), 1u) << "list " << list << " is out of reach of the keys";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, ListsByKey,
    testing::Values(ListsCase{"Equalizer", RunEqualizer, IDC_EQ_ENABLE, 14,
                              {IDC_EQ_PRESET, IDC_EQ_PREAMP, IDC_EQ_BAND_0, IDC_EQ_BAND_4, IDC_EQ_BAND_9}},
                    ListsCase{"ChangeFormat", RunChangeFormat, 0, 5, {IDC_FORMAT_ENCODER, IDC_FORMAT_PROPERTIES}},
                    ListsCase{"Filters", RunFilters, 0, 6, {IDC_FILTERS_NOISE}}),
    [](const testing::TestParamInfo<ListsCase>& info) { return std::string(info.param.name); });

}  // namespace
