/*
 * Keeps the equalizer choice in memory, reads it from the registry on first use and writes it back
 * on destruction. Accessors go through EnsureLoaded, so m_loaded both prevents a second read and
 * tells the destructor that there is something to save. The Set methods change only the stored
 * choice and the ApplyEnabled, ApplyPreamp and ApplyBandGain methods only the filter; Apply joins
 * the two by pushing the stored choice.
 */
#include "audio/filters/EqualizerSettings.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "audio/filters/EqFilter.h"
#include "foundation/GeneralHelpers.h"
#include "foundation/RegKey.h"

namespace {

constexpr const WCHAR* kValueEnabled = u"EqEnabled";
constexpr const WCHAR* kValueCustom = u"EqCustom";
constexpr const WCHAR* kValuePreamp = u"EqPreamp";
constexpr const WCHAR* kValueActive = u"EqActive";

// Row 0 here is preset 1, because index 0 is the custom preset. The active index is what gets
// saved, so reordering the rows would change which preset a saved index selects.
const EqPreset kBuiltinPresets[EqualizerSettings::kPresetCount - 1] = {
    {u"Classical", {0, 0, 0, 0, 0, 0, -35, -35, -35, -64}},
    {u"Club", {0, 0, 15, 40, 40, 40, 15, 0, 0, 0}},
    {u"Dance", {64, 40, 10, 0, 0, -35, -35, -35, 0, 0}},
    {u"Full Bass", {64, 64, 64, 40, 10, -20, -40, -64, -64, -64}},
    {u"Full Bass & Treble", {58, 40, 0, -40, -35, 10, 25, 40, 64, 64}},
    {u"Full Treble", {-64, -64, -64, -35, 25, 64, 127, 127, 127, 127}},
    {u"Small headphones", {25, 64, 25, -25, -20, 10, 25, 50, 70, 70}},
    {u"Large hall", {64, 64, 25, 25, 0, -25, -25, -25, 0, 0}},
    {u"Live", {-25, 0, 25, 25, 25, 25, 20, 15, 15, 15}},
    {u"Party", {35, 35, 0, 0, 0, 0, 0, 0, 35, 35}},
    {u"Pop", {-15, 20, 25, 30, 20, -15, -20, -20, -20, -20}},
    {u"Reggae", {0, 0, -5, -25, 0, 25, 25, 0, 0, 0}},
    {u"Rock", {40, 25, -25, -50, -20, 20, 40, 50, 50, 50}},
    {u"Ska", {-15, -25, -25, -15, 20, 25, 40, 50, 50, 50}},
    {u"Soft", {25, 15, -10, -20, -10, 15, 25, 40, 50, 60}},
    {u"Soft Rock", {20, 20, 15, -10, -20, -25, -20, -15, 10, 40}},
    {u"Techno", {30, 25, 0, -25, -25, 0, 25, 50, 50, 50}},
};

// A DWORD value; false when it is missing or not a 4-byte DWORD.
bool QueryDword(RegKey& key, const WCHAR* name, DWORD* out) {
  // Read into a local so that the caller's value stays untouched on failure.
  DWORD value = 0;
  if (!key.QueryDword(name, &value) || key.LastType() != REG_DWORD) return false;
  *out = value;
  return true;
}

// The custom gains: exactly ten bytes of binary, or nothing is taken.
bool QueryGains(RegKey& key, int8_t* gains) {
  // A value of the wrong type or size is dropped before the copy, so the gains are never partly
  // overwritten.
  BYTE bytes[kEqBandCount];
  DWORD size = sizeof bytes;
  if (!key.QueryValue(kValueCustom, bytes, &size)) return false;
  if (key.LastType() != REG_BINARY || size != sizeof bytes) return false;
  std::memcpy(gains, bytes, sizeof bytes);
  return true;
}

// A signed 8-bit setting stored sign-extended.
bool IsEightBitValue(DWORD value) {
  // Read as signed, 0xFFFFFFDD is -35 and passes, while 0x000000DD is 221 and fails.
  const int32_t number = static_cast<int32_t>(value);
  return number >= INT8_MIN && number <= INT8_MAX;
}

// Widening through the signed INT_PTR keeps the sign: -35 ends in the byte 0xDD, which
// EqUnitsFromSetting reads back as -35.
UINT_PTR UnitsArgument(int8_t units) { return static_cast<UINT_PTR>(static_cast<INT_PTR>(units)); }

}  // namespace

EqualizerSettings* EqualizerSettings::Create(AudioFilter* filter, const WCHAR* keyPath) {
  WCHAR* path = nullptr;
  if (keyPath) {
    path = CopyText(keyPath);
    if (!path) return nullptr;
  }
  EqualizerSettings* settings = new (std::nothrow) EqualizerSettings(filter, path);
  // The object takes ownership of the path only once it exists; if its allocation failed, the copy
  // must be freed here.
  if (!settings) delete[] path;
  return settings;
}

EqualizerSettings::EqualizerSettings(AudioFilter* filter, WCHAR* keyPath)
    : m_filter(filter), m_keyPath(keyPath), m_custom{u"Custom", {}} {}

EqualizerSettings::~EqualizerSettings() {
  // Save needs the path, so it runs before the path is freed.
  if (m_loaded) Save();
  delete[] m_keyPath;
}

BOOL EqualizerSettings::CreateDialog(HWND parent, Dialog** out) {
  if (!out) return FALSE;
  *out = m_dialogMaker ? m_dialogMaker(parent, this) : nullptr;
  return TRUE;
}

void EqualizerSettings::Load() {
  // Defaults come first, so each early return and each rejected value below leaves a usable state:
  // flat gains, the custom preset, equalizer off.
  std::memset(m_custom.gains, 0, sizeof m_custom.gains);
  m_preamp = 0;
  m_active = 0;
  m_enabled = false;
  // Set even when the registry cannot be read, so that a later accessor does not load again over
  // values set in the meantime.
  m_loaded = true;
  if (!m_keyPath) return;
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, FALSE)) return;
  QueryGains(key, m_custom.gains);
  // A value out of its range is damaged and counts as missing: a preset
  // index of none of the presets would leave the dialog without a row, and
  // a preamp beyond 8 bits would be read as another one.
  DWORD value = 0;
  if (QueryDword(key, kValuePreamp, &value) && IsEightBitValue(value)) m_preamp = static_cast<int8_t>(value);
  // The unsigned comparison also rejects a stored -1, which reads as 0xFFFFFFFF.
  if (QueryDword(key, kValueActive, &value) && value < static_cast<DWORD>(kPresetCount))
    m_active = static_cast<int32_t>(value);
  if (QueryDword(key, kValueEnabled, &value)) m_enabled = value != 0;
}

void EqualizerSettings::Save() {
  if (!m_keyPath) return;
  RegKey key(m_keyPath, HKEY_LOCAL_MACHINE);
  if (!key.Open(nullptr, TRUE)) return;  // nothing is reported: the choice simply is not kept
  key.SetDword(kValueEnabled, m_enabled ? 1 : 0);
  const DWORD size = sizeof m_custom.gains;
  key.SetBinary(kValueCustom, m_custom.gains, &size);
  // Sign-extended to 32 bits, the form IsEightBitValue accepts on loading: -35 is written as
  // 0xFFFFFFDD.
  key.SetDword(kValuePreamp, static_cast<DWORD>(int32_t{m_preamp}));
  key.SetDword(kValueActive, static_cast<DWORD>(m_active));
}

void EqualizerSettings::EnsureLoaded() {
  if (!m_loaded) Load();
}

// Does not load by itself: before loading m_active is -1 and the result is null, so callers run
// EnsureLoaded first.
const EqPreset* EqualizerSettings::ActiveRow() const {
  if (m_active == kCustomPreset) return &m_custom;
  if (m_active > 0 && m_active < kPresetCount) return &kBuiltinPresets[m_active - 1];
  return nullptr;
}

bool EqualizerSettings::IsEnabled() {
  EnsureLoaded();
  return m_enabled;
}

void EqualizerSettings::SetEnabled(bool enabled) {
  // Loading before the assignment matters in every setter: a later first load would overwrite the
  // new value, and the other fields would be saved without having been read.
  EnsureLoaded();
  m_enabled = enabled;
}

int8_t EqualizerSettings::GetPreamp() {
  EnsureLoaded();
  return m_preamp;
}

bool EqualizerSettings::GetGains(int8_t* gains, int* count) {
  if (!gains || !count) return false;
  EnsureLoaded();
  const EqPreset* row = ActiveRow();
  if (!row) return false;
  // The caller's array must hold kEqBandCount entries; its size is not passed in.
  std::memcpy(gains, row->gains, sizeof row->gains);
  *count = kEqBandCount;
  return true;
}

void EqualizerSettings::Apply() {
  EnsureLoaded();
  ApplyEnabled(m_enabled);
  ApplyPreamp(m_preamp);
  const EqPreset* row = ActiveRow();
  if (!row) return;
  for (int band = 0; band < kEqBandCount; ++band) ApplyBandGain(band, row->gains[band]);
}

// The destructor may save here, and the pointer is invalid afterwards.
void EqualizerSettings::Delete() { delete this; }

const EqPreset* EqualizerSettings::GetPreset(int index) {
  if (index < 0 || index >= kPresetCount) return nullptr;
  EnsureLoaded();
  // The custom row is the live member, so a later SetCustomGains shows through a pointer obtained
  // earlier.
  return index == kCustomPreset ? &m_custom : &kBuiltinPresets[index - 1];
}

int EqualizerSettings::GetActivePreset() {
  EnsureLoaded();
  return m_active;
}

void EqualizerSettings::SetActivePreset(int index) {
  EnsureLoaded();
  // Stored unchecked: callers pass 0 to 17. With another index ActiveRow gives null and Apply
  // pushes no gains.
  m_active = index;
}

void EqualizerSettings::SetPreamp(int8_t units) {
  EnsureLoaded();
  m_preamp = units;
}

void EqualizerSettings::SetCustomGains(const EqPreset* from) {
  EnsureLoaded();
  if (from)
    std::memcpy(m_custom.gains, from->gains, sizeof m_custom.gains);
  else
    std::memset(m_custom.gains, 0, sizeof m_custom.gains);
}

void EqualizerSettings::ApplyEnabled(bool on) {
  // The filter's switch is a bypass, so the flag is inverted: on sends 0. Without a filter the
  // push does nothing.
  if (m_filter) m_filter->Control(kFilterBypass, on ? 0 : 1, 0);
}

void EqualizerSettings::ApplyPreamp(int8_t units) {
  if (m_filter) m_filter->Control(kEqSetPreamp, 0, UnitsArgument(units));
}

void EqualizerSettings::ApplyBandGain(int band, int8_t units) {
  // The band number travels in the first argument and the units in the second, where ApplyPreamp
  // puts its units too.
  if (m_filter) m_filter->Control(kEqSetBandGain, static_cast<UINT_PTR>(band), UnitsArgument(units));
}
