// Bench driver: records through the system's recorder (wave input -> Sonarix
// -> buffered file writer) as fast as the input back end can deliver, and
// prints the wall seconds the recording took.
//   RecordBench <device root> <host Sonarix.dll> <seconds>
// The script sets VOCEL_AUDIO_IN (a looped WAV file) and VOCEL_AUDIO_CLOCK=0.
// Prints wall seconds, recorded ms and captured ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <vocel/audio.h>
#include <vocel/device.h>

#include "audio/codecs/CodecRegistry.h"
#include "audio/recorder/Recorder.h"

namespace {

constexpr WCHAR kPluginDevicePath[] = u"\\Program Files\\Vocel\\Sonarix.dll";
constexpr WCHAR kKey[] = u"\\Software\\Tarvo\\Formats\\OGG encoder";

int Fail(const char* what) {
  std::fprintf(stderr, "RecordBench: %s\n", what);
  return 1;
}

bool SetText(HKEY key, const WCHAR* name, const WCHAR* value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((wcslen(value) + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

bool RegisterPlugin() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, 0, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return false;
  const DWORD codec = 4;
  const bool ok = SetText(key, u"Dll", kPluginDevicePath) && SetText(key, u"Name", u"OGG encoder") &&
                  SetText(key, u"Ext", u"ogg") &&
                  RegSetValueExW(key, u"Codec", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&codec), 4) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4)
    return Fail("usage: RecordBench <device root> <Sonarix.dll> <seconds>");
  device::SetRoot(argv[1]);
  if (!device::EnsureLayout())
    return Fail("device root");
  const std::string plugin = std::string(argv[1]) + "/fs/Program Files/Vocel/Sonarix.dll";
  if (std::system(("mkdir -p '" + std::string(argv[1]) + "/fs/Program Files/Vocel' && cp '" + argv[2] + "' '" +
                   plugin + "'").c_str()) != 0 ||
      !RegisterPlugin())
    return Fail("installing the plug-in");
  const DWORD wantMs = static_cast<DWORD>(std::atoi(argv[3])) * 1000;

  CodecRegistry* registry = CreateCodecRegistry();
  if (!registry || !registry->Load(GetFormatsKeyPath(), nullptr))
    return Fail("codec registry");
  Recorder* recorder = nullptr;
  if (!CreateRecorder(&recorder))
    return Fail("recorder");
  FormatBlock format = {};
  format.format = {WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, kFormatBlockCbSize};
  format.quality = 2;
  RecordParams params{u"\\My Documents\\bench.ogg", u"OGG encoder", &format};
  if (!recorder->Open(&params, registry, FALSE))
    return Fail("open");

  const auto start = std::chrono::steady_clock::now();
  if (!recorder->Start())
    return Fail("start");
  while (recorder->GetRecordedMs() < wantMs && recorder->GetState(TRUE) == kRecorderStateRecording)
    Sleep(1);
  const DWORD recordedMs = recorder->GetRecordedMs();
  recorder->Release();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Without a clock limit the driver runs ahead of the processing thread and
  // fills buffers again before they are used, so the input loops its file.
  const double capturedMs = device::AudioBytesCaptured() / 32.0;
  std::printf("%.6f %u %.0f\n", seconds, recordedMs, capturedMs);
  return recordedMs >= wantMs ? 0 : Fail("the recording ended early");
}
