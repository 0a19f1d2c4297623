/*
 * Supplies the quality presets, from the store where the stored record can be used and from a
 * built-in table otherwise. ReadUsableQualityPreset turns the index into a setting name, checks
 * the record's size, and has NamesRegisteredEncoder look its encoder up in the registry. When
 * either check fails, the setting is reset and the built-in preset of the same index is returned.
 * One index serves both tables, so their order must match.
 */
#include "app/settings/QualityPreset.h"

#include <cstring>

#include "app/settings/SettingsStore.h"
#include "audio/codecs/CodecRegistry.h"

namespace {

// The array parameter accepts only names of 11 characters plus the terminator, such as "TAF
// encoder"; another length does not compile. The rest of the name and the padding stay zero from
// the initialisation.
constexpr QualityPreset Default(const char16_t (&encoder)[12], DWORD rate, DWORD bytesPerSecond, BYTE quality) {
  QualityPreset preset{};
  for (int i = 0; i < 12; ++i)
    preset.encoderName[i] = encoder[i];
  preset.format.format.wFormatTag = WAVE_FORMAT_PCM;
  preset.format.format.nChannels = 1;
  preset.format.format.nSamplesPerSec = rate;
  // Block align and byte rate are stored as they always were, though they
  // do not agree with the other fields: the recorder computes its own.
  preset.format.format.nAvgBytesPerSec = bytesPerSecond;
  preset.format.format.nBlockAlign = 8;
  preset.format.format.wBitsPerSample = 16;
  preset.format.format.cbSize = kFormatBlockCbSize;
  preset.format.quality = quality;
  return preset;
}

const WCHAR* const kPresetSettings[kQualityPresetCount] = {kSettingSpeechLow, kSettingSpeechMid, kSettingSpeechHigh,
                                                           kSettingMusicLow, kSettingMusicHigh};

}  // namespace

// Any row of the encoder type counts, also one after a decoder of the same
// name.
bool NamesRegisteredEncoder(const QualityPreset& preset, CodecRegistry* registry) {
  // Without a registry no preset passes, so ReadUsableQualityPreset then resets even a well-formed
  // stored one.
  if (!registry)
    return false;
  WCHAR name[kEncoderNameChars];
  memcpy(name, preset.encoderName, sizeof name);
  name[kEncoderNameChars - 1] = 0;  // a stored name need not be terminated
  CodecInfo info;
  for (int row = 0; registry->GetEntry(&info, row); ++row) {
    // The match is exact, including case.
    if (info.type == kCodecTypeEncoder && wcscmp(info.name, name) == 0)
      return true;
  }
  return false;
}

extern const QualityPreset kDefaultQualityPresets[kQualityPresetCount] = {
    Default(u"TAF encoder", 11025, 88200, 0), Default(u"MP3 encoder", 11025, 88200, 2),
    Default(u"WAV encoder", 22050, 176400, 0), Default(u"MP3 encoder", 44100, 352800, 2),
    Default(u"WAV encoder", 44100, 176400, 0),
};

const QualityPreset* DefaultQualityPreset(int index) {
  return index >= 0 && index < kQualityPresetCount ? &kDefaultQualityPresets[index] : nullptr;
}

const WCHAR* QualityPresetSetting(int index) {
  return index >= 0 && index < kQualityPresetCount ? kPresetSettings[index] : nullptr;
}

BOOL ReadUsableQualityPreset(SettingsStore* store, int index, CodecRegistry* registry, QualityPreset* out) {
  const WCHAR* setting = QualityPresetSetting(index);
  if (!setting || !store || !out)
    return FALSE;
  const BYTE* bytes = nullptr;
  DWORD size = 0;
  store->GetBinary(setting, &bytes, &size);
  bool usable = bytes && size == sizeof(QualityPreset);
  // The size check comes first because the copy always reads a whole record from bytes.
  if (usable) {
    memcpy(out, bytes, sizeof *out);
    usable = NamesRegisteredEncoder(*out, registry);
  }
  // The built-in preset is not looked up in the registry, so TRUE does not promise that its
  // encoder is registered.
  if (!usable) {
    store->ResetToDefault(setting);
    *out = kDefaultQualityPresets[index];
  }
  // The lookup terminated only its own copy; a stored name filling all 32 characters is cut to 31
  // here, the same text that was compared.
  out->encoderName[kEncoderNameChars - 1] = 0;
  return TRUE;
}
