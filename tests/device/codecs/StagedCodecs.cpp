/*
 * Gives the codec tests a registry filled from staged plug-ins, and helpers that run sound through
 * it in both directions. The fixture stages the build's files with the device tool, then loads the
 * registry from the formats key, and each helper works on the registry it is handed. Encoding goes
 * from PCM in memory through an encoder into a device file, and decoding takes such a file back to
 * PCM. Codecs are released before the streams they were opened on, and a failed step shows in the
 * result, not as a test failure.
 */
#include "StagedCodecs.h"

#include <cstring>

#include "audio/codecs/Decoder.h"
#include "audio/codecs/Encoder.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/streams/StreamFactory.h"
#include "support/DeviceTool.h"
#include "support/TestDevice.h"

namespace codecs_test {

void StagedCodecs::SetUp() {
  // The staging has to come first, because the registry loads what the tool registered.
  ASSERT_EQ(testing_support::RunDeviceTool({"stage", testing_support::BuildBinFolder()}).exitCode, 0);
  m_registry = CreateCodecRegistry();
  ASSERT_NE(m_registry, nullptr);
  ASSERT_TRUE(m_registry->Load(GetFormatsKeyPath(), GetBuiltinFilters));
}

void StagedCodecs::TearDown() {
  // TearDown also runs when an ASSERT in SetUp failed, perhaps before there was a registry.
  if (m_registry)
    m_registry->Release();
}

FormatBlock Format(DWORD rate, WORD channels, BYTE quality) {
  FormatBlock block{};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = channels;
  block.format.nSamplesPerSec = rate;
  // Two bytes a sample: 44100 Hz in stereo gives a block of 4 bytes and 176400 bytes a second.
  block.format.nBlockAlign = static_cast<WORD>(channels * 2);
  block.format.nAvgBytesPerSec = rate * block.format.nBlockAlign;
  block.format.wBitsPerSample = 16;
  block.format.cbSize = kFormatBlockCbSize;
  block.quality = quality;
  return block;
}

std::string EncodeFile(CodecRegistry* registry, const WCHAR* encoderName, const std::u16string& devicePath,
                       const FormatBlock& format, const std::string& pcm) {
  Encoder* encoder = nullptr;
  if (!registry->CreateEncoder(&encoder, nullptr, encoderName) || !encoder)
    return std::string();
  Stream* output = nullptr;
  bool encoded = OpenWriter(&output, devicePath.c_str(), 32768, 0, nullptr) == 0 && encoder->Open(output, &format);
  // In pieces of a tenth of a second, as the recorder hands them over.
  const size_t piece = format.format.nSamplesPerSec / 10 * format.format.nChannels * 2;
  // At 44100 Hz in stereo a piece is 4410 * 2 * 2 = 17640 bytes. The first failed Encode ends the
  // loop.
  for (size_t at = 0; encoded && at < pcm.size(); at += piece) {
    std::string chunk = pcm.substr(at, piece);
    AudioBuffer buffer{reinterpret_cast<BYTE*>(chunk.data()), static_cast<DWORD>(chunk.size()),
                       static_cast<DWORD>(chunk.size())};
    encoded = encoder->Encode(&buffer);
  }
  // Finish is only called when each piece was taken. The releases below happen either way.
  encoded = encoded && encoder->Finish();
  encoder->Release();
  if (output)
    output->Release();
  const std::string narrow(devicePath.begin(), devicePath.end());
  return encoded ? testing_support::HostPath(narrow) : std::string();
}

Decoded DecodeFile(CodecRegistry* registry, const std::u16string& devicePath, long seekMs) {
  Decoded decoded;
  Stream* input = nullptr;
  Decoder* decoder = nullptr;
  if (OpenReadStream(&input, devicePath.c_str(), 32768, 0, FALSE) != 0)
    return decoded;
  if (registry->CreateDecoder(&decoder, devicePath.c_str(), nullptr) && decoder) {
    MediaInfo info{};
    decoded.opened = decoder->Open(input, &info);
    std::memcpy(&decoded.format, &info.format, sizeof decoded.format);
    decoded.durationMs = info.durationMs;
    // If the seek is refused, positionAfterSeek stays 0 and the reading goes on from wherever the
    // decoder stands.
    if (decoded.opened && seekMs >= 0 && decoder->Seek(static_cast<DWORD>(seekMs), kPositionMilliseconds) == 0)
      decoded.positionAfterSeek = decoder->GetPosition(kPositionMilliseconds);
    BYTE piece[4096];
    AudioBuffer buffer{piece, sizeof piece, 0};
    // Each Read sets the buffer's length anew, and only that many bytes are kept.
    while (decoded.opened && decoder->Read(&buffer))
      decoded.pcm.append(reinterpret_cast<const char*>(piece), buffer.length);
    decoder->Release();
  }
  input->Release();
  return decoded;
}

}  // namespace codecs_test
