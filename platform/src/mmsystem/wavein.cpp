// Wave input: the waveIn* calls.

#include "mmsystem/WaveInDriver.h"
#include "mmsystem/mmsystem_private.h"

using platform::ObjectRef;
using platform::audio::WaveDirection;
using platform::audio::WaveDriver;
using platform::audio::WaveInDriver;

namespace {

// Implements the waveIn calls on top of WaveInDriver. An open passes CheckOpen, creates a back end
// for the setting, and registers and starts a driver whose handle goes to the caller. Each later
// call on a handle turns it back into its driver through ReferenceInput, keeps it in an ObjectRef
// for the length of the call, and answers MMSYSERR_INVALHANDLE when there is none.
WaveInDriver* ReferenceInput(HWAVEIN hwi) {
  return static_cast<WaveInDriver*>(WaveDriver::Reference(reinterpret_cast<HANDLE>(hwi), WaveDirection::Input));
}

// Needs a format and phwi that CheckOpen has passed, as both are dereferenced untested. The handle
// is stored only after the driver has started, so a failed open leaves *phwi null.
MMRESULT OpenInput(const std::string& setting, LPHWAVEIN phwi, LPCWAVEFORMATEX format, DWORD_PTR callback,
                   DWORD_PTR instance, DWORD flags) {
  std::string error;
  platform::audio::InputBackend* backend = platform::audio::CreateInputBackend(setting, *format, &error);
  if (!backend) {
    platform::audio::Report("no wave input: " + error);
    return MMSYSERR_NODRIVER;
  }
  platform::audio::WaveNotifier notifier(flags & CALLBACK_TYPEMASK, callback, instance);
  WaveInDriver* driver = new (std::nothrow) WaveInDriver(*format, notifier, backend);
  if (!driver) {
    // The driver takes over the back end in its constructor; without a driver it still has to be
    // deleted here.
    delete backend;
    return MMSYSERR_NOMEM;
  }
  ObjectRef<WaveInDriver> hold(driver);
  HANDLE handle = WaveDriver::Register(driver);
  if (!driver->Start()) {
    driver->Close();
    return MMSYSERR_NOMEM;
  }
  *phwi = reinterpret_cast<HWAVEIN>(handle);
  // Comes after *phwi is set, so a receiver that reacts to the notice can already find the handle
  // there.
  driver->AnnounceOpen();
  return MMSYSERR_NOERROR;
}

}  // namespace

// ---- waveInGetNumDevs ----
UINT waveInGetNumDevs() {
  return platform::audio::DeviceCount(platform::audio::InputSetting());
}

// ---- waveInGetDevCapsW ----
MMRESULT waveInGetDevCapsW(UINT_PTR uDeviceID, LPWAVEINCAPSW caps, UINT cbCaps) {
  // WAVE_MAPPER is also accepted as a pointer-wide -1, which differs from the 32-bit value where
  // UINT_PTR has 64 bits.
  if (!waveInGetNumDevs() || (uDeviceID != 0 && uDeviceID != WAVE_MAPPER && uDeviceID != static_cast<UINT_PTR>(-1)))
    return MMSYSERR_BADDEVICEID;
  if (!caps || cbCaps < sizeof(WAVEINCAPSW))
    return MMSYSERR_INVALPARAM;
  WAVEINCAPSW filled = {};
  const char16_t name[] = u"Audio Input";
  // The count takes in the terminating zero: 12 characters for this name.
  for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
    filled.szPname[i] = name[i];
  filled.dwFormats = 0xFFF;
  filled.wChannels = 2;
  *caps = filled;
  return MMSYSERR_NOERROR;
}

// ---- waveInOpen ----
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX format, DWORD_PTR dwCallback, DWORD_PTR dwInstance,
                    DWORD fdwOpen) {
  std::string setting = platform::audio::InputSetting();
  bool queryOnly = false;
  MMRESULT result = platform::audio::CheckOpen(setting, uDeviceID, format, phwi, fdwOpen, &queryOnly);
  // A successful query leaves here too, with *phwi untouched and no driver made.
  if (result != MMSYSERR_NOERROR || queryOnly)
    return result;
  *phwi = nullptr;
  return OpenInput(setting, phwi, format, dwCallback, dwInstance, fdwOpen);
}

// ---- waveInClose ----
MMRESULT waveInClose(HWAVEIN hwi) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->Close() : MMSYSERR_INVALHANDLE;
}

// ---- waveInPrepareHeader ----
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR header, UINT cbHeader) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->Prepare(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveInUnprepareHeader ----
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR header, UINT cbHeader) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->Unprepare(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveInAddBuffer ----
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR header, UINT cbHeader) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->Queue(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveInStart ----
MMRESULT waveInStart(HWAVEIN hwi) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->StartCapture() : MMSYSERR_INVALHANDLE;
}

// ---- waveInStop ----
MMRESULT waveInStop(HWAVEIN hwi) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->StopCapture() : MMSYSERR_INVALHANDLE;
}

// ---- waveInReset ----
MMRESULT waveInReset(HWAVEIN hwi) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->Reset() : MMSYSERR_INVALHANDLE;
}

// ---- waveInGetPosition ----
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME time, UINT cbTime) {
  ObjectRef<WaveInDriver> driver(ReferenceInput(hwi));
  return driver ? driver->GetPosition(time, cbTime) : MMSYSERR_INVALHANDLE;
}
