// Bench driver: records the whole input through the audio engine as the
// program does: wave input -> noise, voice activation, automatic gain and
// level meter (the engine's recording chain) -> Sonarix -> buffered file
// writer, then stops and waits for the file to be finished.
//   RecordBench <device root> <input bytes>
// The script has put Sonarix.dll into the device root's program folder.
// The script sets VOCEL_AUDIO_IN (a WAV file of 16 kHz mono PCM) and
// VOCEL_AUDIO_CLOCK=0: the input then moves as fast as the recorder hands
// its buffers back, never ahead of it. Prints the bytes captured.
// Not part of the system: a host program linked with the audio library.
#include <cstdio>
#include <cstdlib>

#include <windows.h>
#include <vocel/audio.h>
#include <vocel/device.h>

#include "audio/engine/AudioEngine.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"

namespace {

constexpr WCHAR kPluginDevicePath[] = u"\\Program Files\\Vocel\\Sonarix.dll";
constexpr WCHAR kKey[] = u"\\Software\\Tarvo\\Formats\\OGG encoder";
constexpr WCHAR kRecording[] = u"\\My Documents\\bench.ogg";
constexpr DWORD kWaitMs = 600000;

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

struct Events {
  HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  volatile LONG openResult = 0;
};

LRESULT OnRecorderEvent(Recorder*, UINT code, BOOL result, LPARAM, void* user) {
  Events* events = static_cast<Events*>(user);
  if (code == kRecorderEventOpen) {
    events->openResult = result;
    SetEvent(events->opened);
  } else if (code == kRecorderEventClose) {
    SetEvent(events->closed);
  }
  return 0;
}

// The filters the program configures for recording, head first.
bool MakeFilters(CodecRegistry* registry, AudioFilter** filters) {
  const WCHAR* names[4] = {u"Noise Audio Filter", u"VAS Audio Filter", u"Gain Audio Filter",
                           u"Volume Audio Filter"};
  for (int i = 0; i < 4; ++i) {
    if (!registry->CreateFilter(&filters[i], names[i]) || !filters[i])
      return false;
  }
  return true;
}

// Switched on as the transport switches them on once the chain is opened,
// at the settings of the bench of the filters.
void SwitchOn(AudioFilter** filters) {
  filters[0]->Control(kFilterBypass, 0, 0);
  filters[0]->Control(kNoiseSetLevel, 180, 0);
  filters[2]->Control(kFilterBypass, 0, 0);
  filters[2]->Control(kGainSetStrength, 150, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return Fail("usage: RecordBench <device root> <input bytes>");
  device::SetRoot(argv[1]);
  if (!device::EnsureLayout() || !RegisterPlugin())
    return Fail("device root");
  DeleteFileW(kRecording);  // of the run before
  const unsigned long long inputBytes = std::strtoull(argv[2], nullptr, 10);

  Events events;
  AudioFilter* filters[4] = {};
  {
    AudioEngine engine;
    engine.SetRecorderCallback(OnRecorderEvent, &events);
    FormatBlock format = {};
    format.format = {WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, kFormatBlockCbSize};
    format.quality = 2;
    if (!engine.OpenRecorder(kRecording, u"OGG encoder", &format) ||
        WaitForSingleObject(events.opened, kWaitMs) != WAIT_OBJECT_0 || !events.openResult)
      return Fail("open");
    CodecRegistry* registry = engine.GetCodecRegistry();
    const bool made = registry && MakeFilters(registry, filters);
    if (registry)
      registry->Release();
    if (!made || !engine.BuildRecordChain(filters, 4))
      return Fail("the recording chain");
    SwitchOn(filters);
    device::ResetAudioCounters();
    if (!engine.ToggleRecordPause())
      return Fail("start");
    // The whole file captured; the stop hands what is still queued to the
    // chain and the encoder before the file is finished.
    while (device::AudioBytesCaptured() < inputBytes)
      Sleep(1);
    if (!engine.Stop() || WaitForSingleObject(events.closed, kWaitMs) != WAIT_OBJECT_0)
      return Fail("stop");
    engine.ReleaseBitDepthFilters();
  }
  for (AudioFilter* filter : filters) {
    if (filter)
      filter->Release();
  }
  std::printf("%llu\n", device::AudioBytesCaptured());
  return 0;
}
