// The properties of one audio file: its path, the decoder that reads it,
// its size, length, sampling rate, bits and channels. UI thread only.
#pragma once

#include "audio/codecs/MediaInfo.h"
#include "foundation/ScrollingDialog.h"

class CodecRegistry;
class Decoder;

// "1,234,567 bytes": groups of thousands and the unit.
void FormatByteCount(ULONGLONG bytes, const WCHAR* unit, WCHAR* out, int outChars);
// "1 hours 02 minutes 05 seconds", "2 minutes 05 seconds" or "59 seconds",
// with the unit words of the resources.
void FormatDuration(DWORD milliseconds, WCHAR* out, int outChars);

class RecordingPropertiesDialog : public ScrollingDialog {
 public:
  // registry: borrowed (a reference is taken); null means the engine's.
  explicit RecordingPropertiesDialog(HWND parent, CodecRegistry* registry = nullptr);
  ~RecordingPropertiesDialog() override;

  // The file and its information: from decoder when the file is open in the
  // player, else read through the registry. Call before running.
  void SetFile(const WCHAR* path, Decoder* decoder);
  BOOL HasMediaInfo() const { return m_infoKnown; }

  BOOL OnInitDialog() override;

 protected:
  int PlaceControls(int width, int scroll, bool place) override;
  int FitName(int width);

 private:
  void ShowFormatName();
  void ShowSize();
  void ShowMediaInfo();

  CodecRegistry* m_registry;
  WCHAR m_path[MAX_PATH] = {};
  MediaInfo m_info = {};
  BOOL m_infoKnown = FALSE;
};
