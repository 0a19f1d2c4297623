// A quality preset: the encoder and the PCM format of a recording, stored as
// an 84-byte binary setting (SpeechLow .. MusicHigh).
#pragma once

#include <windows.h>

#include <cstddef>

#include "audio/codecs/FormatBlock.h"

class CodecRegistry;
class SettingsStore;

constexpr int kEncoderNameChars = 32;
constexpr int kQualityPresetCount = 5;

#pragma pack(push, 1)
struct QualityPreset {
  WCHAR encoderName[kEncoderNameChars];  // registered encoder name, NUL-terminated, zero-filled
  FormatBlock format;
  BYTE padding;  // 0
};
#pragma pack(pop)

static_assert(sizeof(QualityPreset) == 84, "QualityPreset is an 84-byte stored record");
static_assert(offsetof(QualityPreset, format) == 64, "the format follows the 32-character name");

// The built-in presets, SpeechLow .. MusicHigh.
extern const QualityPreset kDefaultQualityPresets[kQualityPresetCount];

// The built-in preset of index 0-4; null outside.
const QualityPreset* DefaultQualityPreset(int index);

// The setting name constant of preset index 0-4; null outside.
const WCHAR* QualityPresetSetting(int index);

// Whether the registry has an encoder of the preset's name.
bool NamesRegisteredEncoder(const QualityPreset& preset, CodecRegistry* registry);

// The preset as a recording uses it. A stored preset that is not exactly 84
// bytes, or whose encoder is not registered as an encoder, is reset to its
// default in the store first. FALSE only for a bad index or null pointers.
[[nodiscard]] BOOL ReadUsableQualityPreset(SettingsStore* store, int index, CodecRegistry* registry,
                                           QualityPreset* out);
