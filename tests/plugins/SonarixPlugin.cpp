/*
 * Puts the built plug-in on the test device, loads it through the platform's loader and runs its
 * encoder over PCM for the tests. Each encoder comes by the same path: stage the file, load the
 * library, look up GetFormats, then call the factory of the first descriptor. EncodeAll drives one
 * encoder through its whole life, and EncodeToFile adds a memory stream and a host file around it.
 * A failure on the way to an encoder comes back as null, which EncodeAll turns into a result with
 * all flags false.
 */
#include "SonarixPlugin.h"

#include <algorithm>

#include "MemoryStream.h"
#include "support/TestDevice.h"
#include "windows.h"

namespace sonarix {

const WCHAR kDevicePath[] = u"\\Program Files\\Vocel\\Sonarix.dll";

namespace {

const char kHostDevicePath[] = "\\Program Files\\Vocel\\Sonarix.dll";

}  // namespace

bool Stage() {
  const std::string target = testing_support::HostPath(kHostDevicePath);
  // A file with content is taken as staged and is not replaced, so repeated calls within one
  // device root cost only a read.
  if (!testing_support::ReadHostFile(target).empty()) return true;
  const std::string built = testing_support::ReadHostFile(std::string(VOCEL_BUILD_DIR) + "/bin/Sonarix.dll");
  // The result is not checked, because the folder may exist already. If it could not be made, the
  // write below reports the failure.
  CreateDirectoryW(u"\\Program Files\\Vocel", nullptr);
  return !built.empty() && testing_support::WriteHostFile(target, built);
}

// Every test has a device root of its own, so each stages and loads anew; the
// loader answers the same module while the same file is loaded.
GetFormatsFn LoadGetFormats() {
  if (!Stage()) return nullptr;
  HMODULE library = LoadLibraryW(kDevicePath);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<GetFormatsFn>(GetProcAddressW(library, u"GetFormats"));
}

Encoder* CreateEncoder() {
  GetFormatsFn getFormats = LoadGetFormats();
  const CodecDescriptor* descriptors = nullptr;
  int count = 0;
  if (getFormats == nullptr || !getFormats(&descriptors, &count, 0) || count < 1) return nullptr;
  void* object = nullptr;
  if (!descriptors[0].factory(&object, nullptr, nullptr)) return nullptr;
  return static_cast<Encoder*>(object);
}

FormatBlock MakeFormat(DWORD rate, WORD channels, BYTE quality, WORD bitsPerSample) {
  FormatBlock block{};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = channels;
  block.format.nSamplesPerSec = rate;
  // For 16-bit stereo this is 2 * 16 / 8 = 4 bytes. Zero channels give 0, which the bad format
  // tests pass on unchanged.
  block.format.nBlockAlign = static_cast<WORD>(channels * bitsPerSample / 8);
  block.format.nAvgBytesPerSec = rate * block.format.nBlockAlign;
  block.format.wBitsPerSample = bitsPerSample;
  block.format.cbSize = kFormatBlockCbSize;
  block.quality = quality;
  return block;
}

// A chunkBytes of zero is allowed only with empty PCM, since the loop advances by it.
EncodeResult EncodeAll(Stream* output, const FormatBlock& format, const std::string& pcm, size_t chunkBytes) {
  EncodeResult result;
  Encoder* encoder = CreateEncoder();
  if (encoder == nullptr) return result;
  result.opened = encoder->Open(output, &format);
  if (result.opened) {
    result.encoded = TRUE;
    std::string chunk;
    for (size_t at = 0; at < pcm.size() && result.encoded; at += chunkBytes) {
      // The last piece is whatever remains: 10000 bytes in chunks of 4410 go out as 4410, 4410 and
      // 1180.
      chunk.assign(pcm, at, std::min(chunkBytes, pcm.size() - at));
      AudioBuffer buffer{reinterpret_cast<BYTE*>(&chunk[0]), static_cast<DWORD>(chunk.size()),
                         static_cast<DWORD>(chunk.size())};
      ++result.encodeCalls;
      result.encoded = encoder->Encode(&buffer);
    }
    // Finish is skipped after a failed Encode, so finished then stays FALSE.
    if (result.encoded) result.finished = encoder->Finish();
  }
  encoder->Release();
  return result;
}

std::string EncodeToFile(const std::string& name, const FormatBlock& format, const std::string& pcm,
                         size_t chunkBytes, EncodeResult* result) {
  MemoryStream output;
  const EncodeResult run = EncodeAll(&output, format, pcm, chunkBytes);
  if (result != nullptr) *result = run;
  const std::string path = testing_support::DeviceRoot() + "/" + name;
  testing_support::WriteHostFile(path, output.Bytes());
  return path;
}

}  // namespace sonarix
