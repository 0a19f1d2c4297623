// The export dialog driven through its commands: the names and texts it
// proposes, the checks before a conversion (empty target, the source under
// another spelling, an existing target, free space), a real conversion into
// Ogg, a failed one, a source it cannot decode and a cancel mid-way; an
// existing target is replaced only by a complete conversion.
#include "app/files/ExportDialog.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>

#include <aygshell.h>
#include <commctrl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "audio/codecs/CodecRegistry.h"
#include "audio/filters/BuiltinFilters.h"
#include "filemanager/items/ShellLibrary.h"
#include "foundation/Allocator.h"
#include "foundation/ControlClasses.h"
#include "foundation/ErrorStack.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"
#include "support/FakeDecoder.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "support/WavFile.h"

namespace {

using dialog_test::AnswerBoxes;
using dialog_test::AskedBoxes;
using dialog_test::Command;
using dialog_test::TextOf;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;
using testing_support::HostPath;
using testing_support::ReadHostFile;

constexpr DWORD kWaitMs = 30000;
constexpr WCHAR kSource[] = u"\\My Documents\\Rec01.wav";

// seconds of a 1 kHz tone, 16-bit mono.
std::string ToneWav(DWORD rate, double seconds) {
  const DWORD frames = static_cast<DWORD>(rate * seconds);
  std::vector<BYTE> pcm;
  for (DWORD i = 0; i < frames; ++i) {
    const auto sample = static_cast<WORD>(static_cast<int16_t>(10000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    pcm.push_back(static_cast<BYTE>(sample));
    pcm.push_back(static_cast<BYTE>(sample >> 8));
  }
  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
  return testing_support::WavFile(format, pcm);
}

QualityPreset OggPreset(DWORD rate, WORD channels, const char16_t* encoder = u"OGG encoder") {
  QualityPreset preset = {};
  std::memcpy(preset.encoderName, encoder, (std::char_traits<char16_t>::length(encoder) + 1) * sizeof(WCHAR));
  preset.format.format = {WAVE_FORMAT_PCM, channels, rate, rate * channels * 2, WORD(channels * 2), 16,
                          kFormatBlockCbSize};
  preset.format.quality = 1;
  return preset;
}

// The sample rate in an Ogg Vorbis file's identification header.
DWORD VorbisRate(const std::string& file) {
  const size_t header = file.find("\x01vorbis");
  if (header == std::string::npos || header + 16 > file.size())
    return 0;
  DWORD rate = 0;
  std::memcpy(&rate, file.data() + header + 12, 4);
  return rate;
}

std::string SaveKeyText(HWND dialog, UINT command) {
  WCHAR text[64] = {};
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT;
  info.pszText = text;
  info.cchText = 64;
  if (SendMessageW(SHFindMenuBar(dialog), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) < 0)
    return "<none>";
  return Utf8(text);
}

// The file and format choosers answered by the test.
class TestExportDialog : public ExportDialog {
 public:
  using ExportDialog::ExportDialog;
  std::u16string chosenFile;  // empty: the user cancels
  QualityPreset chosenFormat = {};
  DWORD chosenBitRate = 0;
  bool formatChosen = false;
  int fileAsked = 0;
  std::string filterAsked;

 protected:
  BOOL ChooseTargetFile(WCHAR* path, const WCHAR*, const WCHAR* filter) override {
    ++fileAsked;
    for (const WCHAR* part = filter; *part; part += std::char_traits<char16_t>::length(part) + 1)
      filterAsked += Utf8(part) + "|";
    if (chosenFile.empty())
      return FALSE;
    std::memcpy(path, chosenFile.c_str(), (chosenFile.size() + 1) * sizeof(WCHAR));
    return TRUE;
  }
  BOOL ChooseTargetFormat(QualityPreset* preset, DWORD* bitRate) override {
    if (!formatChosen)
      return FALSE;
    *preset = chosenFormat;
    *bitRate = chosenBitRate;
    return TRUE;
  }
};

class ExportDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The program's allocator holds the source's read-ahead ring.
    ASSERT_TRUE(CreateAllocator());
    ASSERT_TRUE(RegisterControlClasses(kProgressCtrlClassBit));
    ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
    ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
    m_registry = CreateCodecRegistry();
    ASSERT_TRUE(m_registry->Load(GetFormatsKeyPath(), GetBuiltinFilters));
    ASSERT_TRUE(testing_support::WriteHostFile(HostPath(Utf8(kSource)), ToneWav(44100, 2.0)));
    m_sourceBytes = ReadHostFile(HostPath(Utf8(kSource)));
    TheErrorStack->Clear();
    AskedBoxes();
  }
  void TearDown() override {
    if (m_registry)
      m_registry->Release();
    UnregisterControlClasses();
    DestroyAllocator();
  }

  CodecRegistry* m_registry = nullptr;
  std::string m_sourceBytes;
};

TEST_F(ExportDialogTest, ProposesANameBesideTheSourceAndDescribesBothSides) {
  TestExportDialog dialog(nullptr, m_registry);
  dialog.chosenFormat = OggPreset(22050, 2);
  dialog.chosenBitRate = 64;
  dialog.formatChosen = true;
  std::string target, source, targetInfo, targetAfter, targetInfoAfter;
  WhenDialogRuns([&](HWND window) {
    target = TextOf(GetDlgItem(window, IDC_EXPORT_TARGET));
    source = TextOf(GetDlgItem(window, IDC_EXPORT_SOURCE_INFO));
    targetInfo = TextOf(GetDlgItem(window, IDC_EXPORT_TARGET_INFO));
    Command(window, IDC_EXPORT_CHANGE_PROPERTIES);
    targetAfter = TextOf(GetDlgItem(window, IDC_EXPORT_TARGET));
    targetInfoAfter = TextOf(GetDlgItem(window, IDC_EXPORT_TARGET_INFO));
    Command(window, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dialog.Run(kSource));
  EXPECT_EQ("\\My Documents\\Rec01Exp.wav", target);
  EXPECT_EQ("WAV, 44100 Hz, mono, 16 bits, 176 kB", source);  // 176444 bytes
  EXPECT_EQ("", targetInfo);
  EXPECT_EQ("\\My Documents\\Rec01Exp.ogg", targetAfter);
  // 64 kbit/s for 2 s.
  EXPECT_EQ("OGG, 22050 Hz, stereo, 16 bits, 16 kB", targetInfoAfter);
  EXPECT_TRUE(AskedBoxes().empty());
}

struct NameCase {
  const char* name;
  const char16_t* source;
  const char16_t* proposed;
};

void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class ExportNaming : public testing::TestWithParam<NameCase> {};

TEST_P(ExportNaming, PutsExpIntoTheFileNameOnly) {
  WCHAR out[MAX_PATH];
  ProposeExportName(GetParam().source, out);
  EXPECT_EQ(std::u16string(GetParam().proposed), std::u16string(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNaming,
    testing::Values(NameCase{"Plain", u"\\My Documents\\Rec01.wav", u"\\My Documents\\Rec01Exp.wav"},
                    NameCase{"TwoDots", u"\\A\\b.c.ogg", u"\\A\\b.cExp.ogg"},
                    NameCase{"DotInFolderOnly", u"\\My.Folder\\Rec01", u"\\My.Folder\\Rec01"},
                    NameCase{"NoDotAtAll", u"\\A\\Rec01", u"\\A\\Rec01"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(ExportExtension, ReplacesOrRemovesTheFileNamesExtension) {
  struct {
    const char16_t* path;
    const char16_t* ext;
    const char16_t* expected;
  } const cases[] = {
      {u"  \\A\\Rec01Exp.wav  ", u"ogg", u"\\A\\Rec01Exp.ogg"},
      {u"\\A\\Rec01Exp", u"ogg", u"\\A\\Rec01Exp.ogg"},
      {u"\\My.Folder\\Rec01", u"ogg", u"\\My.Folder\\Rec01.ogg"},
      {u"\\My.Folder\\Rec01", nullptr, u"\\My.Folder\\Rec01"},
      {u"\\A\\Rec01.wav", nullptr, u"\\A\\Rec01"},
      {u"", u"ogg", u".ogg"},
  };
  for (const auto& row : cases) {
    WCHAR path[MAX_PATH] = {};
    std::memcpy(path, row.path, (std::char_traits<char16_t>::length(row.path) + 1) * sizeof(WCHAR));
    ReplaceFileExtension(path, row.ext);
    EXPECT_EQ(std::u16string(row.expected), std::u16string(path)) << Utf8(row.path);
  }
}

TEST(ExportSizes, CountsTheLargestDecimalUnit) {
  struct {
    ULONGLONG bytes;
    const char* text;
  } const cases[] = {{0, "0 B"},          {999, "999 B"},       {1000, "1 kB"},    {480000, "480 kB"},
                     {999999, "999 kB"},  {1000000, "1 MB"},    {1999999999, "1 GB"}, {12000000000ull, "12 GB"}};
  for (const auto& row : cases) {
    WCHAR text[32];
    FormatSizeText(row.bytes, text, 32);
    EXPECT_EQ(row.text, Utf8(text));
  }
}

TEST_F(ExportDialogTest, SaveWithoutATargetSaysSoAndOffersTheFileChooser) {
  TestExportDialog dialog(nullptr, m_registry);
  WhenDialogRuns([&](HWND window) {
    SetWindowTextW(GetDlgItem(window, IDC_EXPORT_TARGET), u"   ");
    Command(window, IDC_EXPORT_SAVE);
    Command(window, IDCANCEL);
  });
  AnswerBoxes({IDOK});
  EXPECT_EQ(IDCANCEL, dialog.Run(kSource));
  const std::vector<std::string> boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("Select target file!|")) << boxes[0];
  EXPECT_EQ(1, dialog.fileAsked);
  // Every extension of every encoder, in registry order.
  EXPECT_EQ("Audio Formats|*.ogg;*.wav;|", dialog.filterAsked);
}

// Browse opens the file manager's Save dialog on the proposed target; the
// name chosen there gets the target format's extension.
TEST_F(ExportDialogTest, BrowseTakesTheNameChosenInTheSaveDialog) {
  InitShellLibrary(nullptr, nullptr, nullptr);
  ExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 0);
  std::string chosen;
  int looks = 0;
  std::function<void(HWND)> inSave = [&](HWND) {
    HWND save = FindWindowW(nullptr, u"Export to");
    if (!save || !IsWindowVisible(save)) {
      if (++looks < 1000)
        WhenDialogRuns(inSave);  // the loop ran before the dialog was up
      return;
    }
    SetDlgItemTextW(save, IDC_SAVE_NAME, u"Chosen");
    Command(save, IDOK);
  };
  WhenDialogRuns([&](HWND window) {
    WhenDialogRuns(inSave);
    Command(window, IDC_EXPORT_BROWSE);
    chosen = TextOf(GetDlgItem(window, IDC_EXPORT_TARGET));
    Command(window, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, dialog.Run(kSource));
  ExitShellLibrary(FALSE);
  EXPECT_EQ("\\My Documents\\Chosen.ogg", chosen);
  EXPECT_TRUE(AskedBoxes().empty());
}

// Save refused before anything is written: one message box, and every file
// that was there keeps its bytes.
struct RefusalCase {
  const char* name;
  DWORD cardLimit;           // 0: no "Tiny Card"
  const char* existingPath;  // a file made first, or null
  const char* existingBytes;
  const char16_t* target;    // typed over the proposal, or null
  const char16_t* encoder;
  DWORD bitRate;
  int answer;
  const char* box;
};

void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class ExportRefusal : public ExportDialogTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusal, ShowsOneBoxAndWritesNothing) {
  const RefusalCase& row = GetParam();
  std::string error;
  if (row.cardLimit) {
    ASSERT_TRUE(device::InsertCard(u"Tiny Card", row.cardLimit, &error)) << error;
  }
  if (row.existingPath) {
    ASSERT_TRUE(testing_support::WriteHostFile(HostPath(row.existingPath), row.existingBytes));
  }
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1, row.encoder), row.bitRate);
  WhenDialogRuns([&](HWND window) {
    if (row.target)
      SetWindowTextW(GetDlgItem(window, IDC_EXPORT_TARGET), row.target);
    Command(window, IDC_EXPORT_SAVE);
    EXPECT_FALSE(dialog.IsConverting());
    Command(window, IDCANCEL);
  });
  AnswerBoxes({row.answer});
  EXPECT_EQ(IDCANCEL, dialog.Run(kSource));
  const std::vector<std::string> boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find(row.box)) << boxes[0];
  EXPECT_EQ(m_sourceBytes, ReadHostFile(HostPath(Utf8(kSource))));
  if (row.existingPath) {
    EXPECT_EQ(row.existingBytes, ReadHostFile(HostPath(row.existingPath)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    testing::Values(
        // The conversion replaces the target, so the source may never be it.
        RefusalCase{"SourceInAnotherSpelling", 0, nullptr, nullptr, u"\\MY DOCUMENTS\\\\rec01.WAV", u"WAV encoder", 0,
                    IDYES, "The target file cannot be the file being exported!|"},
        // The device has no current folder: a name without one is no target,
        // and a file of that name in the root is neither asked about nor replaced.
        RefusalCase{"TargetWithoutAFolder", 0, "\\Rec01Exp.ogg", "older", u"Rec01Exp.ogg", u"OGG encoder", 0, IDOK,
                    "Select target file!|"},
        RefusalCase{"ExistingTargetKeptOnNo", 0, "\\My Documents\\Rec01Exp.ogg", "older", nullptr, u"OGG encoder", 0,
                    IDNO, "The file \"Rec01Exp.ogg\" already exists. Do you wish to overwrite it?|"},
        // 64 kbit/s for 2 s do not fit into 1 kB.
        RefusalCase{"EstimateAboveTheRoomLeft", 1024, nullptr, nullptr, u"\\Tiny Card\\out.ogg", u"OGG encoder", 64,
                    IDOK, "Not enough free space for target file!"},
        // Without an estimate the target still needs some room.
        RefusalCase{"UnknownSizeOnAFullCard", 16, "\\Tiny Card\\full", "0123456789abcdef", u"\\Tiny Card\\out.ogg",
                    u"OGG encoder", 0, IDOK, "Not enough free space for target file!"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// An existing target keeps its space until the new file is complete, so
// the new one needs room beside it: for its estimate and for the headers
// no estimate counts. Here the estimate fits, with the old file's space it
// all would, but without it the card would fill part-way.
TEST_F(ExportDialogTest, ReplacingNeedsRoomForTheWholeNewFileBesideTheOld) {
  const std::string older(40000, 'o');
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Tiny Card", older.size() + 20000, &error)) << error;
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\Tiny Card\\out.ogg"), older));
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 64);  // 16000 bytes in 2 s
  WhenDialogRuns([&](HWND window) {
    SetWindowTextW(GetDlgItem(window, IDC_EXPORT_TARGET), u"\\Tiny Card\\out.ogg");
    Command(window, IDC_EXPORT_SAVE);
    EXPECT_FALSE(dialog.IsConverting());
    if (dialog.IsConverting())
      Command(window, IDCANCEL);  // the conversion; the next one closes
    Command(window, IDCANCEL);
  });
  AnswerBoxes({IDYES, IDOK});
  EXPECT_EQ(IDCANCEL, dialog.Run(kSource));
  const std::vector<std::string> boxes = AskedBoxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[1].find("Not enough free space for target file!")) << boxes[1];
  EXPECT_EQ(older, ReadHostFile(HostPath("\\Tiny Card\\out.ogg")));
}

// Save without a format asks for one first and then goes on.
TEST_F(ExportDialogTest, ConvertsIntoOggAt22050HzIntoNewFoldersAndKeepsTheSource) {
  TestExportDialog dialog(nullptr, m_registry);
  dialog.chosenFormat = OggPreset(22050, 1);
  dialog.chosenBitRate = 32;
  dialog.formatChosen = true;
  WhenDialogRuns([&](HWND window) {
    SetWindowTextW(GetDlgItem(window, IDC_EXPORT_TARGET), u"\\My Documents\\Out\\Ogg\\Rec01.wav");
    Command(window, IDC_EXPORT_SAVE);
    EXPECT_TRUE(dialog.IsConverting());
    EXPECT_EQ("Cancel", SaveKeyText(window, IDCANCEL));
  });
  EXPECT_EQ(kExportConverted, dialog.Run(kSource));
  EXPECT_TRUE(AskedBoxes().empty());
  const std::string target = ReadHostFile(HostPath("\\My Documents\\Out\\Ogg\\Rec01.ogg"));
  EXPECT_EQ(22050u, VorbisRate(target));
  EXPECT_EQ(m_sourceBytes, ReadHostFile(HostPath(Utf8(kSource))));
}

// The user agreed to replace the target, but the conversion failed: the
// old target is still there.
TEST_F(ExportDialogTest, AFailedConversionIsReportedAndKeepsTheOldTarget) {
  // Without a known encoder the target has no extension.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Rec01"), "old target"));
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1, u"MP3 encoder"), 0);
  WhenDialogRuns([&](HWND window) {
    SetWindowTextW(GetDlgItem(window, IDC_EXPORT_TARGET), u"\\My Documents\\Rec01.mp3");
    Command(window, IDC_EXPORT_SAVE);
  });
  AnswerBoxes({IDYES, IDOK});
  EXPECT_EQ(kExportFailed, dialog.Run(kSource));
  const std::vector<std::string> boxes = AskedBoxes();
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("The file \"Rec01\" already exists.")) << boxes[0];
  EXPECT_EQ(0u, boxes[1].find("Cannot create encoder!\nMP3 encoder|")) << boxes[1];
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\My Documents\\Rec01")));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\My Documents\\Rec01.part"));
  EXPECT_EQ(m_sourceBytes, ReadHostFile(HostPath(Utf8(kSource))));
}

TEST_F(ExportDialogTest, ASourceThatIsNotAudioIsReportedInsteadOfOpening) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Notes.wav"), "not a recording at all"));
  TestExportDialog dialog(nullptr, m_registry);
  AnswerBoxes({IDOK});
  EXPECT_EQ(IDCANCEL, dialog.Run(u"\\My Documents\\Notes.wav"));
  EXPECT_FALSE(dialog.HasSource());
  const std::vector<std::string> boxes = AskedBoxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(0u, boxes[0].find("Cannot open decoder!\n\\My Documents\\Notes.wav|")) << boxes[0];
  EXPECT_EQ("not a recording at all", ReadHostFile(HostPath("\\My Documents\\Notes.wav")));
}

// Serves the calling thread's messages until done() holds; false when it
// did not within kWaitMs.
bool PumpUntil(const std::function<bool()>& done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done())
      break;
    if (GetTickCount() - start > kWaitMs)
      return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitMs, QS_ALLINPUT);
  }
  return true;
}

// The worker is held at its second read while the dialog shows the
// conversion, which goes into a hidden file beside the old target; let go,
// it replaces the target and ends the dialog with the converted result.
TEST_F(ExportDialogTest, ShowsTheProgressWhileConvertingAndEndsWhenDone) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Rec01Exp.ogg"), "old target"));
  testing_support::FakeDecoder decoder(WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, kFormatBlockCbSize},
                                       3000, 3000);
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  decoder.onRead = [go](int read) {
    if (read == 2)
      WaitForSingleObject(go, kWaitMs);
  };
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 0);
  bool shown = false;
  bool editHidden = false;
  bool greyed = false;
  LRESULT range = 0;
  std::string targetWhileRunning;
  DWORD partialWhileRunning = INVALID_FILE_ATTRIBUTES;
  WhenDialogRuns([&](HWND window) {
    Command(window, IDC_EXPORT_SAVE);
    HWND progress = GetDlgItem(window, IDC_EXPORT_PROGRESS);
    shown = PumpUntil([progress] { return IsWindowVisible(progress) != FALSE; });
    targetWhileRunning = ReadHostFile(HostPath("\\My Documents\\Rec01Exp.ogg"));
    partialWhileRunning = GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg.part");
    shown = shown && IsWindowVisible(GetDlgItem(window, IDC_EXPORT_STATUS));
    editHidden = !IsWindowVisible(GetDlgItem(window, IDC_EXPORT_TARGET));
    range = SendMessageW(progress, PBM_GETRANGE, FALSE, 0);
    // The Action menu as it opens: no browsing or format change meanwhile.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, IDC_EXPORT_BROWSE, u"Browse Target File");
    AppendMenuW(menu, MF_STRING, IDC_EXPORT_CHANGE_PROPERTIES, u"Change Properties");
    SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    greyed = (GetMenuState(menu, IDC_EXPORT_BROWSE, MF_BYCOMMAND) & MF_GRAYED) &&
             (GetMenuState(menu, IDC_EXPORT_CHANGE_PROPERTIES, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(menu);
    SetEvent(go);
  });
  AnswerBoxes({IDYES});
  EXPECT_EQ(kExportConverted, dialog.Run(kSource, &decoder));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(editHidden);
  EXPECT_EQ(3, range);
  EXPECT_TRUE(greyed);
  EXPECT_EQ("old target", targetWhileRunning);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, partialWhileRunning);
  EXPECT_TRUE(partialWhileRunning & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(22050u, VorbisRate(ReadHostFile(HostPath("\\My Documents\\Rec01Exp.ogg"))));
  EXPECT_EQ(0u, GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg") & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg.part"));
  CloseHandle(go);
}

// With the player's decoder handed over, on a source that never ends: the
// cancel stops the worker, deletes what it wrote, keeps the target it would
// have replaced and keeps the dialog.
TEST_F(ExportDialogTest, CancelMidWayKeepsTheOldTargetAndTheDialogOpen) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Rec01Exp.ogg"), "old target"));
  testing_support::FakeDecoder decoder(WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, kFormatBlockCbSize},
                                       60000, testing_support::kForever);
  HANDLE midWay = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  decoder.onRead = [midWay](int read) {
    if (read == 5)
      SetEvent(midWay);
  };
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 0);
  bool targetWhileRunning = false;
  std::string keyAfter;
  bool editShown = false;
  WhenDialogRuns([&](HWND window) {
    Command(window, IDC_EXPORT_SAVE);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(midWay, kWaitMs));
    targetWhileRunning = GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg.part") != INVALID_FILE_ATTRIBUTES;
    Command(window, IDCANCEL);
    EXPECT_FALSE(dialog.IsConverting());
    keyAfter = SaveKeyText(window, IDC_EXPORT_SAVE);
    editShown = IsWindowVisible(GetDlgItem(window, IDC_EXPORT_TARGET));
    Command(window, kDoneCommand);
  });
  AnswerBoxes({IDYES});
  EXPECT_EQ(IDOK, dialog.Run(kSource, &decoder));
  EXPECT_TRUE(targetWhileRunning);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg.part"));
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\My Documents\\Rec01Exp.ogg")));
  EXPECT_EQ("Save", keyAfter);
  EXPECT_TRUE(editShown);
  EXPECT_EQ(1u, AskedBoxes().size()) << "only whether to replace the target";
  CloseHandle(midWay);
}

// A player's decoder that gives no length cannot tell a failed read from
// the end: the dialog reads the file itself, through a stream it can ask.
TEST_F(ExportDialogTest, APlayersDecoderWithoutALengthGivesWayToTheFile) {
  testing_support::FakeDecoder decoder(WAVEFORMATEX{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, kFormatBlockCbSize}, 0,
                                       500);
  int reads = 0;
  decoder.onRead = [&reads](int) { ++reads; };
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 0);
  WhenDialogRuns([&](HWND window) { Command(window, IDC_EXPORT_SAVE); });
  EXPECT_EQ(kExportConverted, dialog.Run(kSource, &decoder));
  EXPECT_EQ(0, reads);
  EXPECT_EQ(22050u, VorbisRate(ReadHostFile(HostPath("\\My Documents\\Rec01Exp.ogg"))));
}

// The worker ends by itself, and Cancel comes before its end message is
// served: the dialog ends as converted instead of claiming a cancel while
// the target stays written.
TEST_F(ExportDialogTest, CancelAfterTheWorkerEndedKeepsItsResult) {
  testing_support::FakeDecoder decoder(WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, kFormatBlockCbSize},
                                       3000, 3000);
  TestExportDialog dialog(nullptr, m_registry);
  dialog.SetTargetFormat(OggPreset(22050, 1), 0);
  bool ended = false;
  WhenDialogRuns([&](HWND window) {
    Command(window, IDC_EXPORT_SAVE);
    // Serves what comes before the worker's end message and leaves that
    // one queued.
    const DWORD start = GetTickCount();
    MSG msg;
    while (!ended && GetTickCount() - start < kWaitMs) {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitMs, QS_ALLINPUT);
        continue;
      }
      ended = msg.hwnd == window && msg.message == kExportEndedMessage;
      if (!ended && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    }
    Command(window, IDCANCEL);
    PostMessageW(window, WM_COMMAND, kDoneCommand, 0);  // ends a dialog the cancel kept open
  });
  EXPECT_EQ(kExportConverted, dialog.Run(kSource, &decoder));
  EXPECT_TRUE(ended);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\My Documents\\Rec01Exp.ogg"));
}

}  // namespace
