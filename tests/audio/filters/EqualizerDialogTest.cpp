// The equalizer dialog driven through its messages: what it shows from the
// stored settings, what the filter hears while it is open, and what is
// stored after Done or left after Cancel.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/EqFilter.h"
#include "audio/filters/EqualizerDialog.h"
#include "audio/filters/EqualizerSettings.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"

namespace {

using dialog_test::Command;
using dialog_test::PickListRow;
using dialog_test::WhenDialogRuns;
using filter_test::Stored;
using filter_test::StoreDword;

const WCHAR kKey[] = u"\\Software\\Tarvo\\EqDialog";
const int kBandLists[kEqBandCount] = {IDC_EQ_BAND_0, IDC_EQ_BAND_1, IDC_EQ_BAND_2, IDC_EQ_BAND_3, IDC_EQ_BAND_4,
                                      IDC_EQ_BAND_5, IDC_EQ_BAND_6, IDC_EQ_BAND_7, IDC_EQ_BAND_8, IDC_EQ_BAND_9};
constexpr int kFullBass = 4;  // {64, 64, 64, 40, 10, -20, -40, -64, -64, -64}

// What the filter was last told.
class FilterState final : public AudioFilter {
 public:
  BOOL Open(const WAVEFORMATEX*) override { return TRUE; }
  BOOL Process(AudioBuffer*) override { return TRUE; }
  void GetUpstream(AudioFilter** out) override { *out = nullptr; }
  void SetUpstream(AudioFilter*) override {}
  void GetInFormat(WAVEFORMATEX*) override {}
  void GetOutFormat(WAVEFORMATEX*) override {}
  UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) override {
    if (id == kFilterBypass)
      bypassed = a != 0;
    else if (id == kEqSetPreamp)
      preamp = static_cast<int8_t>(b);
    else if (id == kEqSetBandGain && a < kEqBandCount)
      gains[a] = static_cast<int8_t>(b);
    return 0;
  }
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }

  bool bypassed = true;
  int preamp = 99;
  std::array<int, kEqBandCount> gains{};
};

int Selection(HWND dialog, int list) {
  return static_cast<int>(SendMessageW(GetDlgItem(dialog, list), LB_GETCURSEL, 0, 0));
}

std::string Lists(HWND dialog) {
  std::string out = std::to_string(Selection(dialog, IDC_EQ_PRESET)) + " /";
  for (int list : kBandLists)
    out += " " + std::to_string(Selection(dialog, list));
  return out + " / " + std::to_string(Selection(dialog, IDC_EQ_PREAMP));
}

class EqualizerDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    StoreDword(kKey, u"EqEnabled", 1);
    StoreDword(kKey, u"EqActive", kFullBass);
    StoreDword(kKey, u"EqPreamp", static_cast<DWORD>(-64));
  }

  // Opens the dialog on fresh settings, runs script, and deletes the
  // settings (which saves them) as the main window does.
  int Run(std::function<void(HWND)> script) {
    EqualizerSettings* settings = EqualizerSettings::Create(&m_filter, kKey);
    settings->SetDialogMaker(&EqualizerDialog::Create);
    Dialog* dialog = nullptr;
    EXPECT_TRUE(settings->CreateDialog(nullptr, &dialog));
    EXPECT_NE(dialog, nullptr);
    settings->Apply();  // what the player's chain does when it is built
    WhenDialogRuns(script);
    const int result = dialog->DoModal();
    delete dialog;
    settings->Delete();
    return result;
  }

  FilterState m_filter;
};

TEST(EqualizerGainSteps, ConvertBetweenUnitsAndListEntries) {
  const int units[] = {-127, -64, -11, 0, 10, 11, 64, 127};
  const int indexes[] = {0, 6, 11, 12, 13, 13, 18, 24};
  for (size_t i = 0; i < sizeof units / sizeof units[0]; ++i)
    EXPECT_EQ(EqUnitsToIndex(units[i]), indexes[i]) << units[i];
  EXPECT_EQ(EqIndexToUnits(0), -127);
  EXPECT_EQ(EqIndexToUnits(12), 0);
  EXPECT_EQ(EqIndexToUnits(13), 11);
  EXPECT_EQ(EqIndexToUnits(18), 64);
  EXPECT_EQ(EqIndexToUnits(24), 127);
}

TEST_F(EqualizerDialogTest, ShowsTheStoredChoice) {
  std::string shown;
  std::string texts;
  EXPECT_EQ(Run([&](HWND dialog) {
              shown = Lists(dialog);
              WCHAR text[16];
              for (int index : {0, 12, 13, 24}) {
                SendMessageW(GetDlgItem(dialog, IDC_EQ_PREAMP), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
                texts += dialog_test::Utf8(text) + ",";
              }
              EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_EQ_ENABLE), UINT(BST_CHECKED));
              Command(dialog, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(shown, "4 / 18 18 18 16 13 10 8 6 6 6 / 6");
  EXPECT_EQ(texts, "-12 dB,0 dB,+1 dB,+12 dB,");
}

// A damaged preset index shows the user's own row; one band changed and
// Done keeps the other nine as they were stored (not the units of "no
// selection", which would wrap to +11 dB).
TEST_F(EqualizerDialogTest, DamagedPresetIndexShowsAndKeepsTheStoredCustomGains) {
  StoreDword(kKey, u"EqActive", 18);
  filter_test::StoreBytes(kKey, u"EqCustom", REG_BINARY, {0xF6, 0xEC, 0, 20, 40, 64, 0x81, 127, 0, 5});
  std::string shown;
  EXPECT_EQ(Run([&](HWND dialog) {
              shown = Lists(dialog);
              PickListRow(dialog, IDC_EQ_BAND_2, 24);
              Command(dialog, kDoneCommand);
            }),
            IDOK);
  EXPECT_EQ(shown, "0 / 11 10 12 14 16 18 0 24 12 12 / 6");
  EXPECT_EQ(Stored(kKey, u"EqActive"), (std::vector<BYTE>{0, 0, 0, 0}));
  const std::vector<BYTE> custom = Stored(kKey, u"EqCustom");
  ASSERT_EQ(custom.size(), 10u);
  // Each untouched band keeps its step of the list (a stored 5 units is the
  // 0 dB step, stored back as 0).
  const std::vector<int> expected = {-11, -21, 127, 21, 42, 64, -127, 127, 0, 0};
  for (int band = 0; band < 10; ++band)
    EXPECT_EQ(static_cast<int8_t>(custom[band]), expected[band]) << "band " << band;
}

// Changing a band of "Full Bass" switches to "Custom" and keeps the other
// nine; Done stores all ten as the user's gains.
TEST_F(EqualizerDialogTest, ABandChangeMakesTheCustomPresetAndDoneStoresIt) {
  std::string shown;
  EXPECT_EQ(Run([&](HWND dialog) {
              PickListRow(dialog, IDC_EQ_BAND_9, 24);
              shown = Lists(dialog);
              Command(dialog, kDoneCommand);
            }),
            IDOK);
  EXPECT_EQ(shown, "0 / 18 18 18 16 13 10 8 6 6 24 / 6");
  EXPECT_EQ(m_filter.gains[9], 127) << "heard at once";
  EXPECT_EQ(m_filter.gains[0], 64);
  EXPECT_EQ(Stored(kKey, u"EqActive"), (std::vector<BYTE>{0, 0, 0, 0}));
  const std::vector<BYTE> custom = Stored(kKey, u"EqCustom");
  ASSERT_EQ(custom.size(), 10u);
  EXPECT_EQ(static_cast<int8_t>(custom[0]), 64);
  EXPECT_EQ(static_cast<int8_t>(custom[3]), EqIndexToUnits(16));
  EXPECT_EQ(static_cast<int8_t>(custom[9]), 127);
}

TEST_F(EqualizerDialogTest, ResetIsHeardAndCancelBringsTheStoredChoiceBack) {
  std::array<int, kEqBandCount> afterReset{};
  int preampAfterReset = 0;
  std::string shown;
  EXPECT_EQ(Run([&](HWND dialog) {
              Command(dialog, IDS_EQ_RESET);
              shown = Lists(dialog);
              afterReset = m_filter.gains;
              preampAfterReset = m_filter.preamp;
              Command(dialog, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(shown, "0 / 12 12 12 12 12 12 12 12 12 12 / 12");
  EXPECT_EQ(afterReset, (std::array<int, kEqBandCount>{}));
  EXPECT_EQ(preampAfterReset, 0);
  EXPECT_EQ(m_filter.gains, (std::array<int, kEqBandCount>{64, 64, 64, 40, 10, -20, -40, -64, -64, -64}));
  EXPECT_EQ(m_filter.preamp, -64);
  EXPECT_EQ(Stored(kKey, u"EqActive"), (std::vector<BYTE>{kFullBass, 0, 0, 0}));
}

TEST_F(EqualizerDialogTest, DisablingBypassesAtOnceAndGraysTheLists) {
  bool listEnabled = true;
  bool bypassed = false;
  EXPECT_EQ(Run([&](HWND dialog) {
              CheckDlgButton(dialog, IDC_EQ_ENABLE, BST_UNCHECKED);
              Command(dialog, IDC_EQ_ENABLE, BN_CLICKED);
              listEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_EQ_BAND_4));
              bypassed = m_filter.bypassed;
              Command(dialog, 1);
            }),
            IDOK);
  EXPECT_FALSE(listEnabled);
  EXPECT_TRUE(bypassed);
  EXPECT_EQ(Stored(kKey, u"EqEnabled"), (std::vector<BYTE>{0, 0, 0, 0}));
}

// Closing the dialog any other way than Done restores the filter too.
TEST_F(EqualizerDialogTest, ACloseRestoresTheFilter) {
  EXPECT_EQ(Run([&](HWND dialog) {
              PickListRow(dialog, IDC_EQ_PREAMP, 24);
              EXPECT_EQ(m_filter.preamp, 127);
              PostMessageW(dialog, WM_CLOSE, 0, 0);
            }),
            IDCANCEL);
  EXPECT_EQ(m_filter.preamp, -64);
}

// The rows run below a small screen: a list that takes the focus scrolls
// into view.
TEST_F(EqualizerDialogTest, AFocusedListBelowTheScreenScrollsIntoView) {
  RECT before = {};
  RECT after = {};
  RECT client = {};
  Run([&](HWND dialog) {
    HWND last = GetDlgItem(dialog, IDC_EQ_BAND_9);
    GetClientRect(dialog, &client);
    GetWindowRect(last, &before);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&before), 2);
    SetFocus(last);
    GetWindowRect(last, &after);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&after), 2);
    Command(dialog, IDCANCEL);
  });
  EXPECT_GT(before.bottom, client.bottom);
  EXPECT_LE(after.bottom, client.bottom);
  EXPECT_GE(after.top, 0);
}

TEST_F(EqualizerDialogTest, DoneWithoutAPresetSelectionKeepsTheStoredPreset) {
  EXPECT_EQ(Run([&](HWND dialog) {
              SendMessageW(GetDlgItem(dialog, IDC_EQ_PRESET), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
              Command(dialog, kDoneCommand);
            }),
            IDOK);
  EXPECT_EQ(Stored(kKey, u"EqActive"), (std::vector<BYTE>{kFullBass, 0, 0, 0}));
}

}  // namespace
