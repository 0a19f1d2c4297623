// The change-format dialog against a registry of fake encoders, driven
// through its messages: the rows each encoder offers, what a choice does to
// the preset, the bit rate and recording time shown, and that only Done
// hands the preset back.

#include "app/settings/ChangeFormatDialog.h"

#include <gtest/gtest.h>
#include <vocel/cards.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecRegistry.h"
#include "resources/resource.h"
#include "app/transport/FakeEncoders.h"
#include "support/DialogDriver.h"

namespace {

using dialog_test::Command;
using dialog_test::PickListRow;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;

// Builds a PCM preset with the average byte rate and block alignment left at 0, so that values
// found there later must come from the dialog.
QualityPreset Preset(const char16_t* encoder, DWORD rate, WORD bits, WORD channels, BYTE quality) {
  QualityPreset preset = {};
  // Copies the terminating zero too: "Mono encoder" takes 13 x 2 = 26 bytes. The name must fit
  // encoderName, since nothing here cuts it.
  std::memcpy(preset.encoderName, encoder, (std::char_traits<char16_t>::length(encoder) + 1) * sizeof(WCHAR));
  preset.format.format = {WAVE_FORMAT_PCM, channels, rate, 0, 0, bits, kFormatBlockCbSize};
  preset.format.quality = quality;
  return preset;
}

// Puts "*" before the selected row. With no selection LB_GETCURSEL answers -1, which matches no
// index, so no row is marked.
std::vector<std::string> Rows(HWND dialog, int list) {
  std::vector<std::string> rows;
  HWND control = GetDlgItem(dialog, list);
  const int count = static_cast<int>(SendMessageW(control, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is told no buffer size, so the buffer has to be longer than any row the tests
    // list.
    WCHAR text[128] = {};
    SendMessageW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    rows.push_back((SendMessageW(control, LB_GETCURSEL, 0, 0) == i ? "*" : "") + Utf8(text));
  }
  return rows;
}

class ChangeFormatDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    m_registry = format_test::CreateFakeEncoderRegistry();
    ASSERT_NE(m_registry, nullptr);
    // The settings are a shared object that outlives a single test, so they are loaded from the
    // tests' own key.
    ASSERT_TRUE(TheSettings.Load(u"\\Software\\Tarvo\\FormatTest"));
  }
  void TearDown() override { m_registry->Release(); }

  // Runs the dialog on preset with script, which ends it.
  int Run(QualityPreset* preset, DWORD* bitRate, BOOL showTime, std::function<void(HWND)> script) {
    // A new dialog for each run, so a choice can pass from one run to the next only through the
    // caller's preset.
    ChangeFormatDialog dialog(nullptr, m_registry);
    WhenDialogRuns(script);
    return dialog.Run(preset, bitRate, showTime);
  }

  CodecRegistry* m_registry = nullptr;
};

TEST_F(ChangeFormatDialogTest, OffersEncodersOnlyAndRestoresThePresetsChoice) {
  QualityPreset preset = Preset(u"Mono encoder", 22050, 16, 1, 3);
  std::vector<std::string> encoders;
  std::vector<std::string> qualities;
  std::vector<std::string> properties;
  EXPECT_EQ(Run(&preset, nullptr, FALSE,
                [&](HWND dialog) {
                  encoders = Rows(dialog, IDC_FORMAT_ENCODER);
                  qualities = Rows(dialog, IDC_FORMAT_QUALITY);
                  properties = Rows(dialog, IDC_FORMAT_PROPERTIES);
                  Command(dialog, IDCANCEL);
                }),
            IDCANCEL);
  EXPECT_EQ(encoders, (std::vector<std::string>{"*Mono encoder", "Any encoder", "Deaf encoder", "Broken encoder",
                                                "Encoder with a name of 31 chars"}))
      << "a name the preset cannot hold is not offered";
  // The preset counts levels from 0 and the list from 1, so quality 3 selects the row that reads
  // 4.
  EXPECT_EQ(qualities, (std::vector<std::string>{"1 Lowest", "2 ", "3 ", "*4 ", "5 Highest"}));
  ASSERT_EQ(properties.size(), 8u);
  EXPECT_EQ(properties[4], "*22050 Hz, 16 bits, mono");
}

// The same rows with and without "Show all audio properties" for an
// encoder that takes only 16-bit mono; all 32 for one that takes anything.
TEST_F(ChangeFormatDialogTest, ShowAllAddsOnlyWhatTheEncoderAccepts) {
  struct Case {
    const char16_t* encoder;
    size_t rows;
    size_t allRows;
  };
  // The second encoder's 32 rows are four times the first eight: each rate with 8 or 16 bits, in
  // mono or stereo.
  for (const Case& c : {Case{u"Mono encoder", 8, 8}, Case{u"Any encoder", 8, 32}}) {
    QualityPreset preset = Preset(c.encoder, 8000, 16, 1, 0);
    size_t rows = 0;
    size_t allRows = 0;
    std::string stereo;
    Run(&preset, nullptr, FALSE, [&](HWND dialog) {
      rows = Rows(dialog, IDC_FORMAT_PROPERTIES).size();
      // CheckDlgButton sets the mark but sends no notification, so the click is sent by hand for
      // the dialog to fill the list again.
      CheckDlgButton(dialog, IDC_FORMAT_SHOW_ALL, BST_CHECKED);
      Command(dialog, IDC_FORMAT_SHOW_ALL, BN_CLICKED);
      const std::vector<std::string> all = Rows(dialog, IDC_FORMAT_PROPERTIES);
      allRows = all.size();
      // Looks at the size first, because reading row 1 of a shorter list would be out of range.
      stereo = all.size() > 1 ? all[1] : "";
      Command(dialog, IDCANCEL);
    });
    EXPECT_EQ(rows, c.rows) << Utf8(c.encoder);
    EXPECT_EQ(allRows, c.allRows) << Utf8(c.encoder);
    if (c.allRows == 32) {
      EXPECT_EQ(stereo, "8000 Hz, 8 bits, stereo");
    }
  }
}

// Choosing another encoder resets the quality and the format; Done hands
// the choice and its bit rate back, Cancel hands nothing back.
TEST_F(ChangeFormatDialogTest, DoneHandsTheChoiceBackAndCancelDoesNot) {
  // Runs the same choices to both endings, so the only difference between the results is the
  // command that closed the dialog.
  for (UINT end : {UINT(kDoneCommand), UINT(IDCANCEL)}) {
    QualityPreset preset = Preset(u"Mono encoder", 44100, 16, 1, 4);
    const QualityPreset before = preset;
    DWORD bitRate = 0;
    std::vector<std::string> qualities;
    std::string shown;
    const int result = Run(&preset, &bitRate, FALSE, [&](HWND dialog) {
      PickListRow(dialog, IDC_FORMAT_ENCODER, 1);  // "Any encoder"
      // Read right after the encoder changes: the preset's level 4 must give way to the new
      // encoder's only level.
      qualities = Rows(dialog, IDC_FORMAT_QUALITY);
      PickListRow(dialog, IDC_FORMAT_PROPERTIES, 1);  // 11025 Hz mono
      shown = dialog_test::TextOf(GetDlgItem(dialog, IDC_FORMAT_BITRATE));
      Command(dialog, end);
    });
    EXPECT_EQ(qualities, (std::vector<std::string>{"*1 Lowest"})) << "a single level";
    // The sum the recording time test uses for 8000 Hz, 8 + 8, gives 11 + 8 = 19 at 11025 Hz.
    EXPECT_EQ(shown, "Bitrate: 19 kbps");
    if (end == IDCANCEL) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(std::memcmp(&preset, &before, sizeof preset), 0) << "Cancel must not change the caller's preset";
      EXPECT_EQ(bitRate, 0u);
      continue;
    }
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Utf8(preset.encoderName), "Any encoder");
    EXPECT_EQ(preset.format.quality, 0);
    EXPECT_EQ(preset.format.format.nSamplesPerSec, 11025u);
    // One channel of 16 bits takes 2 bytes a sample, and 11025 x 2 = 22050 bytes a second. The
    // preset had 0 in both fields.
    EXPECT_EQ(preset.format.format.nBlockAlign, 2);
    EXPECT_EQ(preset.format.format.nAvgBytesPerSec, 22050u);
    EXPECT_EQ(bitRate, 19u);
  }
}

// An encoder that takes no format, or cannot be made, leaves its lists
// empty and the preset's format as it was.
TEST_F(ChangeFormatDialogTest, EncodersWithoutFormatsKeepTheFormat) {
  struct Case {
    int row;
    const char* name;  // the preset's encoder afterwards
  };
  // Row 2 can be made but takes no format, so its name goes into the preset. Row 3 cannot be made,
  // and the preset keeps the encoder it had.
  for (const Case& c : {Case{2, "Deaf encoder"}, Case{3, "Mono encoder"}}) {
    QualityPreset preset = Preset(u"Mono encoder", 16000, 16, 1, 2);
    // Starts at a count the list will not have, so the 0 expected below must have been read from
    // the dialog.
    size_t properties = 99;
    Run(&preset, nullptr, FALSE, [&](HWND dialog) {
      PickListRow(dialog, IDC_FORMAT_ENCODER, c.row);
      properties = Rows(dialog, IDC_FORMAT_PROPERTIES).size();
      Command(dialog, kDoneCommand);
    });
    EXPECT_EQ(properties, 0u);
    EXPECT_EQ(Utf8(preset.encoderName), c.name);
    EXPECT_EQ(preset.format.format.nSamplesPerSec, 16000u);
  }
}

TEST_F(ChangeFormatDialogTest, ShowsTheRecordingTimeTheFolderHolds) {
  std::string error;
  // The card's size is the figure the expected time is worked out from, so changing one means
  // changing the other.
  ASSERT_TRUE(device::InsertCard(u"Storage Card", 8000000, &error)) << error;
  TheSettings.SetString(kSettingRecDir, u"\\Storage Card");
  QualityPreset preset = Preset(u"Mono encoder", 8000, 16, 1, 0);
  std::string shown;
  bool visible = true;
  // Runs with the time shown and then hidden. The text is compared only in the first run, the
  // visibility in both.
  for (BOOL showTime : {TRUE, FALSE}) {
    Run(&preset, nullptr, showTime, [&](HWND dialog) {
      // 8000 Hz at the lowest level: 8 + 8 = 16 kbit/s.
      PickListRow(dialog, IDC_FORMAT_QUALITY, 0);
      shown = dialog_test::TextOf(GetDlgItem(dialog, IDC_FORMAT_MAX_TIME));
      visible = IsWindowVisible(GetDlgItem(dialog, IDC_FORMAT_MAX_TIME));
      Command(dialog, IDCANCEL);
    });
    if (showTime) {
      EXPECT_EQ(shown, "Maximal recording time:\n1h 06m 40s");  // 8e6 bytes x 8 / 16000 bit/s = 4000 s
    }
    EXPECT_EQ(visible, showTime != FALSE);
  }
}

TEST_F(ChangeFormatDialogTest, ANameThatJustFitsIsStoredWhole) {
  QualityPreset preset = Preset(u"Mono encoder", 8000, 16, 1, 0);
  Run(&preset, nullptr, FALSE, [](HWND dialog) {
    // Row 4 is the encoder with the longest name offered: its 31 characters and the terminating
    // zero just fill the preset's field.
    PickListRow(dialog, IDC_FORMAT_ENCODER, 4);
    Command(dialog, kDoneCommand);
  });
  EXPECT_EQ(Utf8(preset.encoderName), "Encoder with a name of 31 chars");
  // The last element has to stay zero, or a reader of the name would run past the field.
  EXPECT_EQ(preset.encoderName[kEncoderNameChars - 1], 0);
}

TEST_F(ChangeFormatDialogTest, NoPresetAnswersMinusOne) {
  ChangeFormatDialog dialog(nullptr, m_registry);
  // No callback is registered, so Run has to answer before it opens a dialog; an open one would
  // wait here with nothing to end it.
  EXPECT_EQ(dialog.Run(nullptr, nullptr, FALSE), -1);
}

}  // namespace
