// Wave output: the waveOut* calls.

#include <atomic>

#include "mmsystem/WaveOutDriver.h"
#include "mmsystem/mmsystem_private.h"
#include "vocel/audio.h"

using platform::ObjectRef;
using platform::audio::WaveDirection;
using platform::audio::WaveDriver;
using platform::audio::WaveOutDriver;

namespace {

// The volume that new outputs start with (waveOutSetVolume on no handle).
std::atomic<DWORD> s_defaultVolume{0xFFFFFFFFu};

// Closes still to refuse (tests only).
std::atomic<unsigned> s_closesToRefuse{0};

// Uses up one refusal if there is any left. A failed exchange reloads left, so the loop tries
// again with the current count and stops at 0. On success left keeps the value from before the
// decrement: with a count of 1 the call stores 0 and returns true, and the next call returns
// false.
bool TakeRefusedClose() {
  unsigned left = s_closesToRefuse.load();
  while (left != 0 && !s_closesToRefuse.compare_exchange_weak(left, left - 1)) {
  }
  return left != 0;
}

WaveOutDriver* ReferenceOutput(HWAVEOUT hwo) {
  return static_cast<WaveOutDriver*>(WaveDriver::Reference(reinterpret_cast<HANDLE>(hwo), WaveDirection::Output));
}

// Expects arguments that CheckOpen has passed. The steps go in order: back end, driver,
// registration, start, handle, notice. A failure at any of them returns before *phwo is set.
MMRESULT OpenOutput(const std::string& setting, LPHWAVEOUT phwo, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  std::string error;
  platform::audio::OutputBackend* backend = platform::audio::CreateOutputBackend(setting, *format, &error);
  if (!backend) {
    platform::audio::Report("no wave output: " + error);
    return MMSYSERR_NODRIVER;
  }
  platform::audio::WaveNotifier notifier(flags & CALLBACK_TYPEMASK, callback, instance);
  // The default volume is read once here; changing it later does not reach an output that is
  // already open.
  WaveOutDriver* driver = new (std::nothrow) WaveOutDriver(*format, notifier, backend, s_defaultVolume.load());
  if (!driver) {
    // No driver exists to take over the back end, so it is deleted here.
    delete backend;
    return MMSYSERR_NOMEM;
  }
  ObjectRef<WaveOutDriver> hold(driver);
  HANDLE handle = WaveDriver::Register(driver);
  if (!driver->Start()) {
    // The driver is registered by now, so it is taken down through Close, not deleted directly.
    driver->Close();
    return MMSYSERR_NOMEM;
  }
  *phwo = reinterpret_cast<HWAVEOUT>(handle);
  driver->AnnounceOpen();
  return MMSYSERR_NOERROR;
}

}  // namespace

namespace device {

// Replaces the count of refusals still pending; it does not add to it.
void RefuseWaveOutCloses(unsigned count) {
  s_closesToRefuse = count;
}

}  // namespace device

// ---- waveOutGetNumDevs ----
UINT waveOutGetNumDevs() {
  return platform::audio::DeviceCount(platform::audio::OutputSetting());
}

// ---- waveOutGetDevCapsW ----
MMRESULT waveOutGetDevCapsW(UINT_PTR uDeviceID, LPWAVEOUTCAPSW caps, UINT cbCaps) {
  // The pointer-wide -1 is the mapper as well, for callers that widen a signed -1 to 64 bits.
  if (!waveOutGetNumDevs() || (uDeviceID != 0 && uDeviceID != WAVE_MAPPER && uDeviceID != static_cast<UINT_PTR>(-1)))
    return MMSYSERR_BADDEVICEID;
  if (!caps || cbCaps < sizeof(WAVEOUTCAPSW))
    return MMSYSERR_INVALPARAM;
  WAVEOUTCAPSW filled = {};
  const char16_t name[] = u"Audio Output";
  // Copies 13 characters, the terminating zero included.
  for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
    filled.szPname[i] = name[i];
  filled.dwFormats = 0xFFF;
  filled.wChannels = 2;
  // Tells callers that the left and right channels have volumes of their own.
  filled.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
  *caps = filled;
  return MMSYSERR_NOERROR;
}

// ---- waveOutOpen ----
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX format, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen) {
  std::string setting = platform::audio::OutputSetting();
  bool queryOnly = false;
  MMRESULT result = platform::audio::CheckOpen(setting, uDeviceID, format, phwo, fdwOpen, &queryOnly);
  // Failed checks and successful queries both end here, before *phwo is cleared.
  if (result != MMSYSERR_NOERROR || queryOnly)
    return result;
  *phwo = nullptr;
  return OpenOutput(setting, phwo, format, dwCallback, dwInstance, fdwOpen);
}

// ---- waveOutClose ----
MMRESULT waveOutClose(HWAVEOUT hwo) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  if (!driver)
    return MMSYSERR_INVALHANDLE;
  // The handle is checked first, so a bad one uses up no refusal. A refused close leaves the
  // driver open, and the caller can close it again.
  return TakeRefusedClose() ? MMSYSERR_ERROR : driver->Close();
}

// ---- waveOutPrepareHeader ----
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT cbHeader) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Prepare(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveOutUnprepareHeader ----
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR header, UINT cbHeader) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Unprepare(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveOutWrite ----
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR header, UINT cbHeader) {
  // The samples are copied out later, step by step, on the driver's side, so the buffer has to
  // stay valid until its header is returned.
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Queue(header, cbHeader) : MMSYSERR_INVALHANDLE;
}

// ---- waveOutPause ----
MMRESULT waveOutPause(HWAVEOUT hwo) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Pause() : MMSYSERR_INVALHANDLE;
}

// ---- waveOutRestart ----
MMRESULT waveOutRestart(HWAVEOUT hwo) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Restart() : MMSYSERR_INVALHANDLE;
}

// ---- waveOutReset ----
MMRESULT waveOutReset(HWAVEOUT hwo) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->Reset() : MMSYSERR_INVALHANDLE;
}

// ---- waveOutGetPosition ----
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME time, UINT cbTime) {
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  return driver ? driver->GetPosition(time, cbTime) : MMSYSERR_INVALHANDLE;
}

// ---- waveOutGetVolume ----
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD volume) {
  if (!volume)
    return MMSYSERR_INVALPARAM;
  // A null handle stands for the default that new outputs start with, not for an open device.
  if (!hwo) {
    *volume = s_defaultVolume.load();
    return MMSYSERR_NOERROR;
  }
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  if (!driver)
    return MMSYSERR_INVALHANDLE;
  *volume = driver->Volume();
  return MMSYSERR_NOERROR;
}

// ---- waveOutSetVolume ----
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD volume) {
  if (!hwo) {
    s_defaultVolume = volume;
    return MMSYSERR_NOERROR;
  }
  ObjectRef<WaveOutDriver> driver(ReferenceOutput(hwo));
  if (!driver)
    return MMSYSERR_INVALHANDLE;
  // Heard from the next step on, as PlayStepLocked reads the volume for each one; audio already
  // written to the back end keeps the old volume.
  driver->SetVolume(volume);
  return MMSYSERR_NOERROR;
}
