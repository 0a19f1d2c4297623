// The change-format dialog: which encoder records a quality preset, at which
// quality level and in which PCM format, offering only what the encoder
// accepts, with the bit rate and (when asked) the recording time left in
// the recording folder. UI thread only.
#pragma once

#include "app/settings/QualityPreset.h"
#include "foundation/Dialog.h"

class CodecRegistry;
class Encoder;

// The format tables; a property row's code is rate index x 100 + bits index
// x 10 + channels index.
constexpr int kFormatRateCount = 8;
constexpr int kFormatBitsCount = 2;
constexpr int kFormatChannelsCount = 2;
extern const DWORD kFormatRates[kFormatRateCount];
extern const WORD kFormatBits[kFormatBitsCount];
extern const WORD kFormatChannels[kFormatChannelsCount];

class ChangeFormatDialog : public Dialog {
 public:
  // registry: borrowed (a reference is taken); null means the engine's.
  ChangeFormatDialog(HWND parent, CodecRegistry* registry = nullptr);
  ~ChangeFormatDialog() override;

  // Edits a copy of preset and copies it back only after Done. -1 for a null
  // preset or a dialog that could not be made; else IDOK or IDCANCEL. After
  // Done *bitRateOut (may be null) is the last bit rate in kbit/s.
  int Run(QualityPreset* preset, DWORD* bitRateOut, BOOL showTime);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  void Layout() override;

  // The preset as picked so far.
  const QualityPreset& Picked() const { return m_preset; }

 private:
  void FillEncoders();
  void SelectEncoder(int row);
  void FillQualities(int levels);
  int FillProperties(int code);
  void PropertyText(int code, int form, WCHAR* out, size_t outChars) const;
  template <typename Visit>
  bool EachPropertyRow(int form, Visit visit) const;
  bool PropertiesFit(int form, int room) const;
  void FitPropertyRows();
  void SelectProperties(int row);
  void SetQuality(int level);
  void UpdateInfo();
  void ShowMaxTime(DWORD kbps);
  int PresetCode() const;
  void ReleaseEncoder();

  CodecRegistry* m_registry;
  QualityPreset m_preset = {};
  BOOL m_showTime = FALSE;
  BOOL m_restoring = FALSE;
  int m_propertyForm = 0;  // the form the property rows are written in
  Encoder* m_encoder = nullptr;
  BOOL m_freeSpaceKnown = FALSE;
  DWORD m_freeBytes = 0;
  DWORD m_bitRate = 0;
};
