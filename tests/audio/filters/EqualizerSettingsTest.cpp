// The equalizer settings: the four stored values and their defaults, the
// presets, the pushes to a filter, and what reaches the registry when an
// object is deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "audio/filters/EqFilter.h"
#include "audio/filters/EqualizerSettings.h"

namespace {

using namespace filter_test;

// DefaultsWithoutStoredValues and WithoutKeyNothingIsStored hold if this key has no values, or
// does not exist at all, when they start, so what one test stores has to be gone before the next
// begins.
const WCHAR kKey[] = u"\\Software\\Tarvo\\Vocel";

// Records every control call that reaches it.
class ControlLog final : public AudioFilter {
 public:
  struct Call {
    DWORD id;
    UINT_PTR a;
    UINT_PTR b;
    bool operator==(const Call& o) const { return id == o.id && a == o.a && b == o.b; }
  };
  BOOL Open(const WAVEFORMATEX*) override { return TRUE; }
  BOOL Process(AudioBuffer*) override { return TRUE; }
  void GetUpstream(AudioFilter** out) override { *out = nullptr; }
  void SetUpstream(AudioFilter*) override {}
  void GetInFormat(WAVEFORMATEX*) override {}
  void GetOutFormat(WAVEFORMATEX*) override {}
  UINT_PTR Control(DWORD id, UINT_PTR a, UINT_PTR b) override {
    calls.push_back({id, a, b});
    return 0;
  }
  // The log lives on the test's stack, so it keeps no count and Release deletes nothing; the
  // constant 1 tells a caller that the object is still alive.
  LONG AddRef() override { return 1; }
  LONG Release() override { return 1; }
  std::vector<Call> calls;
};

// Widens through the signed type so that a negative value keeps its sign bits: -12 becomes
// 0xFFFFFFFFFFFFFFF4 where UINT_PTR has 64 bits. Expected calls need this, because Call compares
// the full width and a zero-extended 0xF4 would not match.
UINT_PTR Units(int units) { return static_cast<UINT_PTR>(static_cast<INT_PTR>(units)); }

TEST(EqualizerSettings, DefaultsWithoutStoredValues) {
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  ASSERT_NE(settings, nullptr);
  EXPECT_FALSE(settings->IsEnabled());
  EXPECT_EQ(settings->GetPreamp(), 0);
  EXPECT_EQ(settings->GetActivePreset(), EqualizerSettings::kCustomPreset);
  int8_t gains[10];
  int count = 0;
  ASSERT_TRUE(settings->GetGains(gains, &count));
  EXPECT_EQ(count, 10);
  EXPECT_EQ(std::vector<int8_t>(gains, gains + 10), std::vector<int8_t>(10, 0));
  settings->Delete();
}

TEST(EqualizerSettings, StoredActivePresetIsPushedAndReported) {
  StoreDword(kKey, u"EqEnabled", 1);
  StoreDword(kKey, u"EqActive", 5);
  // The DWORD holds a signed number: 0xFFFFFFF4 is -12 in two's complement.
  StoreDword(kKey, u"EqPreamp", 0xFFFFFFF4u);
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  settings->Apply();
  const std::vector<int8_t> fullBassAndTreble = {58, 40, 0, -40, -35, 10, 25, 40, 64, 64};
  // Comparing the vectors fixes both the order and the number of calls: bypass, then preamp, then
  // bands 0 to 9. The bypass argument is the inverse of EqEnabled, so the stored 1 arrives as 0.
  // No getter ran before Apply, which therefore has to load the values itself.
  std::vector<ControlLog::Call> expected = {{kFilterBypass, 0, 0}, {kEqSetPreamp, 0, Units(-12)}};
  for (int band = 0; band < 10; ++band)
    expected.push_back({kEqSetBandGain, UINT_PTR(band), Units(fullBassAndTreble[band])});
  EXPECT_EQ(filter.calls, expected);
  int8_t gains[10];
  int count = 0;
  ASSERT_TRUE(settings->GetGains(gains, &count));
  EXPECT_EQ(std::vector<int8_t>(gains, gains + 10), fullBassAndTreble);
  EXPECT_EQ(settings->GetPreamp(), -12);
  settings->Delete();
}

struct BadActiveCase {
  std::string name;
  DWORD active;
  friend std::ostream& operator<<(std::ostream& os, const BadActiveCase& c) { return os << c.name; }
};

class EqualizerBadActive : public testing::TestWithParam<BadActiveCase> {};

// An index of no preset is damaged: it reads as "Custom", the default, so
// the user's own gains are heard and shown, and Done keeps them.
TEST_P(EqualizerBadActive, ReadsAsCustomAndPushesItsGains) {
  StoreDword(kKey, u"EqActive", GetParam().active);
  StoreDword(kKey, u"EqPreamp", 7);
  StoreBytes(kKey, u"EqCustom", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  EXPECT_EQ(settings->GetActivePreset(), EqualizerSettings::kCustomPreset);
  settings->Apply();
  // EqEnabled was not stored, so the settings read as off and bypass is 1. Preamp and gains are
  // pushed all the same, so a filter that is off still holds the current values.
  std::vector<ControlLog::Call> expected = {{kFilterBypass, 1, 0}, {kEqSetPreamp, 0, 7}};
  for (int band = 0; band < 10; ++band)
    expected.push_back({kEqSetBandGain, UINT_PTR(band), Units(band + 1)});
  EXPECT_EQ(filter.calls, expected);
  int8_t gains[10];
  int count = 0;
  EXPECT_TRUE(settings->GetGains(gains, &count));
  settings->Delete();
  // No setter ran, yet after Delete the damaged index has been replaced by 0, while the ten valid
  // gains are still as stored.
  EXPECT_EQ(Stored(kKey, u"EqActive"), DwordBytes(0));
  EXPECT_EQ(Stored(kKey, u"EqCustom"), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The presets end at index 17, so 18 is the first one past them. 0xFFFFFFFF is -1 as a signed int,
// which a check of the upper bound alone would let through.
INSTANTIATE_TEST_SUITE_P(Active, EqualizerBadActive,
                         testing::Values(BadActiveCase{"Eighteen", 18}, BadActiveCase{"Huge", 1000},
                                         BadActiveCase{"Negative", 0xFFFFFFFFu}),
                         [](const testing::TestParamInfo<BadActiveCase>& info) { return info.param.name; });

TEST(EqualizerSettings, ChoicesRoundTripThroughTheRegistry) {
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  // The gains reach both -127 and 127 and include values on either side of zero, so a lost sign or
  // a narrower clamp would show in the stored bytes.
  const EqPreset custom = {u"", {-127, -64, -1, 0, 1, 64, 127, 5, -5, 100}};
  settings->SetCustomGains(&custom);
  settings->SetPreamp(-12);
  settings->SetActivePreset(13);
  settings->SetEnabled(true);
  // Delete is the step that stores the changes, so the registry is checked after it. It also ends
  // the object: the pointer may not be used again until Create assigns a new one.
  settings->Delete();

  EXPECT_EQ(Stored(kKey, u"EqPreamp"), DwordBytes(0xFFFFFFF4u));
  EXPECT_EQ(Stored(kKey, u"EqActive"), DwordBytes(13));
  EXPECT_EQ(Stored(kKey, u"EqEnabled"), DwordBytes(1));
  // A gain takes one signed byte: -127 is stored as 0x81, -64 as 0xC0, -1 as 0xFF and -5 as 0xFB.
  EXPECT_EQ(Stored(kKey, u"EqCustom"), (std::vector<BYTE>{0x81, 0xC0, 0xFF, 0, 1, 64, 127, 5, 0xFB, 100}));

  // A fresh object shares no memory with the deleted one, so its answers must come from the
  // registry.
  settings = EqualizerSettings::Create(&filter, kKey);
  EXPECT_TRUE(settings->IsEnabled());
  EXPECT_EQ(settings->GetPreamp(), -12);
  EXPECT_EQ(settings->GetActivePreset(), 13);
  const EqPreset* own = settings->GetPreset(0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(std::u16string(own->name), u"Custom");
  EXPECT_EQ(std::memcmp(own->gains, custom.gains, 10), 0);
  // Null stands for a flat curve: the custom gains become ten zeros, and Delete stores them as ten
  // zero bytes instead of removing the value.
  settings->SetCustomGains(nullptr);
  settings->Delete();
  EXPECT_EQ(Stored(kKey, u"EqCustom"), std::vector<BYTE>(10, 0));
}

TEST(EqualizerSettings, ObjectThatNeverLoadedWritesNothing) {
  StoreDword(kKey, u"EqEnabled", 1);
  StoreDword(kKey, u"EqActive", 3);
  StoreDword(kKey, u"EqPreamp", 20);
  StoreBytes(kKey, u"EqCustom", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ControlLog filter;
  // No getter, setter or Apply runs between Create and Delete, so the object still has nothing
  // read from the key. If Delete wrote regardless, defaults would replace the user's four values.
  EqualizerSettings::Create(&filter, kKey)->Delete();
  EXPECT_EQ(Stored(kKey, u"EqEnabled"), DwordBytes(1));
  EXPECT_EQ(Stored(kKey, u"EqActive"), DwordBytes(3));
  EXPECT_EQ(Stored(kKey, u"EqPreamp"), DwordBytes(20));
  EXPECT_EQ(Stored(kKey, u"EqCustom"), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // Pushing to a filter only reads; one changed value keeps the others.
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  settings->Apply();
  settings->Delete();
  settings = EqualizerSettings::Create(&filter, kKey);
  // The setter is the first call on this new object. The other three values must still be loaded
  // before Delete stores anything, or zeros would overwrite them; -3 itself is stored as
  // 0xFFFFFFFD.
  settings->SetPreamp(-3);
  settings->Delete();
  EXPECT_EQ(Stored(kKey, u"EqEnabled"), DwordBytes(1));
  EXPECT_EQ(Stored(kKey, u"EqActive"), DwordBytes(3));
  EXPECT_EQ(Stored(kKey, u"EqPreamp"), DwordBytes(0xFFFFFFFDu));
  EXPECT_EQ(Stored(kKey, u"EqCustom"), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// One registry value with a chosen type and raw bytes, so that a case can be wrong in type, in
// size or in range.
struct DamagedCase {
  std::string name;
  const WCHAR* value;
  DWORD type;
  std::vector<BYTE> bytes;
  friend std::ostream& operator<<(std::ostream& os, const DamagedCase& c) { return os << c.name; }
};

class EqualizerDamagedValue : public testing::TestWithParam<DamagedCase> {};

// A case stores just one value and leaves the other three missing. A damaged value has to read
// like a missing one, so the same four defaults are expected whichever value is damaged.
TEST_P(EqualizerDamagedValue, CountsAsMissing) {
  StoreBytes(kKey, GetParam().value, GetParam().type, GetParam().bytes);
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  EXPECT_FALSE(settings->IsEnabled());
  EXPECT_EQ(settings->GetPreamp(), 0);
  EXPECT_EQ(settings->GetActivePreset(), 0);
  const EqPreset* own = settings->GetPreset(0);
  EXPECT_EQ(std::vector<int8_t>(own->gains, own->gains + 10), std::vector<int8_t>(10, 0));
  settings->Delete();
}

// Several cases isolate one fault. CustomAsText has the right ten bytes and PreampBinary the right
// four, so the type alone must rule them out. PreampBeyondEightBits is 244, outside a signed byte;
// cutting it to its low byte would turn it into -12 instead of the default 0.
INSTANTIATE_TEST_SUITE_P(
    Values, EqualizerDamagedValue,
    testing::Values(DamagedCase{"CustomShort", u"EqCustom", REG_BINARY, {9, 9, 9, 9}},
                    DamagedCase{"CustomLong", u"EqCustom", REG_BINARY, std::vector<BYTE>(40, 9)},
                    DamagedCase{"CustomAsText", u"EqCustom", REG_SZ, {'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0}},
                    DamagedCase{"PreampShort", u"EqPreamp", REG_DWORD, {5, 0}},
                    DamagedCase{"PreampBinary", u"EqPreamp", REG_BINARY, {5, 0, 0, 0}},
                    DamagedCase{"PreampBeyondEightBits", u"EqPreamp", REG_DWORD, {0xF4, 0, 0, 0}},
                    DamagedCase{"PreampFarBelow", u"EqPreamp", REG_DWORD, {0, 0xFF, 0xFF, 0xFF}},
                    DamagedCase{"ActiveLong", u"EqActive", REG_BINARY, std::vector<BYTE>(12, 2)},
                    DamagedCase{"ActiveBeyondThePresets", u"EqActive", REG_DWORD, {18, 0, 0, 0}},
                    DamagedCase{"EnabledEmpty", u"EqEnabled", REG_DWORD, {}}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// Uses the real equalizer filter and reads the gains back from it, so the whole way from preset
// table to filter is covered. The null key keeps the eighteen choices out of the registry.
TEST(EqualizerSettings, EveryPresetReachesTheFilterExactly) {
  FilterRef eq(CreateOpened(CreateEqFilter, Pcm(44100, 2)));
  EqualizerSettings* settings = EqualizerSettings::Create(eq.get(), nullptr);
  ASSERT_EQ(settings->GetPresetCount(), 18);
  EXPECT_EQ(settings->GetPreset(-1), nullptr);
  EXPECT_EQ(settings->GetPreset(18), nullptr);
  const char16_t* names[] = {u"Custom",     u"Classical",        u"Club",       u"Dance",
                             u"Full Bass",  u"Full Bass & Treble", u"Full Treble", u"Small headphones",
                             u"Large hall", u"Live",             u"Party",      u"Pop",
                             u"Reggae",     u"Rock",             u"Ska",        u"Soft",
                             u"Soft Rock",  u"Techno"};
  // EqActive stores a bare index, so the order of the names is part of the stored format: moving a
  // preset would make a saved choice select another one. SetActivePreset picks the row and Apply
  // sends it to the filter before the bands are read back.
  for (int index = 0; index < 18; ++index) {
    const EqPreset* preset = settings->GetPreset(index);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(std::u16string(preset->name), names[index]);
    settings->SetActivePreset(index);
    settings->Apply();
    for (int band = 0; band < 10; ++band)
      EXPECT_EQ(static_cast<int8_t>(eq->Control(kEqGetBandGain, band, 0)), preset->gains[band])
          << index << " " << band;
  }
  // The loop compares the filter with the preset table itself and would still pass if a table
  // entry changed. These two literals pin actual entries, one at the upper limit and one negative.
  EXPECT_EQ(settings->GetPreset(6)->gains[9], 127);   // "Full Treble"
  EXPECT_EQ(settings->GetPreset(16)->gains[5], -25);  // "Soft Rock"
  settings->Delete();
}

// The filter makes the settings object itself: the key goes in and the object comes back as
// UINT_PTR values. Apply is given no filter, so the values answered by eq show that the object is
// bound to it.
TEST(EqualizerSettings, FilterCreatesSettingsBoundToItself) {
  StoreDword(kKey, u"EqEnabled", 1);
  StoreDword(kKey, u"EqActive", 1);
  StoreDword(kKey, u"EqPreamp", 40);
  FilterRef eq(CreateOpened(CreateEqFilter, Pcm(44100, 1)));
  auto* settings = reinterpret_cast<EqualizerSettings*>(
      eq->Control(kEqCreateSettings, reinterpret_cast<UINT_PTR>(kKey), 0));
  ASSERT_NE(settings, nullptr);
  settings->Apply();
  EXPECT_EQ(static_cast<int8_t>(eq->Control(kEqGetPreamp, 0, 0)), 40);
  EXPECT_EQ(static_cast<int8_t>(eq->Control(kEqGetBandGain, 9, 0)), -64);  // "Classical"
  // Switched on: the filter now changes the signal.
  PcmBuffer pcm(std::vector<int16_t>{10000});
  ASSERT_TRUE(eq->Process(&pcm.buffer));
  EXPECT_NE(pcm.Samples(), std::vector<int16_t>{10000});
  settings->Delete();
}

// With a null key the object still works in memory, and setters and getters agree, but Delete must
// not create a key. The failed open at the end proves that and leaves no handle to close.
TEST(EqualizerSettings, WithoutKeyNothingIsStored) {
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, nullptr);
  settings->SetEnabled(true);
  settings->SetActivePreset(4);
  EXPECT_TRUE(settings->IsEnabled());
  settings->Delete();
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

TEST(EqualizerSettings, DialogNeedsAnOutPointer) {
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  EXPECT_FALSE(settings->CreateDialog(nullptr, nullptr));
  settings->Delete();
}

// Success here does not mean that a dialog exists: the call returns TRUE and leaves the pointer
// null. A caller has to test the pointer as well as the result.
TEST(EqualizerSettings, WithoutADialogMakerNoDialogIsMade) {
  ControlLog filter;
  EqualizerSettings* settings = EqualizerSettings::Create(&filter, kKey);
  Dialog* dialog = nullptr;
  EXPECT_TRUE(settings->CreateDialog(nullptr, &dialog));
  EXPECT_EQ(dialog, nullptr);
  settings->Delete();
}

}  // namespace
