// The device's outside codec plug-ins as a device has them: staged and
// registered by the device tool, reached through the codec registry as the
// program reaches them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/FormatBlock.h"
#include "audio/codecs/MediaInfo.h"

namespace codecs_test {

class StagedCodecs : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CodecRegistry* m_registry = nullptr;
};

// 16-bit PCM at rate and channels with the encoder quality level.
FormatBlock Format(DWORD rate, WORD channels, BYTE quality);

// Encodes pcm with the named encoder into a new device file, through the
// host's buffered writer as a recording does. Answers the file's host path,
// empty when any step failed.
std::string EncodeFile(CodecRegistry* registry, const WCHAR* encoder, const std::u16string& devicePath,
                       const FormatBlock& format, const std::string& pcm);

// What the registry's decoder for the file's extension delivers, read in
// pieces of 4096 bytes after a seek to seekMs (none when negative).
struct Decoded {
  bool opened = false;
  // Copied out of the packed MediaInfo and aligned (the record itself packs to
  // bytes), so that the checks bind aligned fields.
  alignas(4) WAVEFORMATEX format{};
  DWORD durationMs = 0;
  std::string pcm;
  DWORD positionAfterSeek = 0;
  DWORD Frames() const { return format.nBlockAlign ? static_cast<DWORD>(pcm.size()) / format.nBlockAlign : 0; }
};
Decoded DecodeFile(CodecRegistry* registry, const std::u16string& devicePath, long seekMs = -1);

}  // namespace codecs_test
