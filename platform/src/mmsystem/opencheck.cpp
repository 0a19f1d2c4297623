// Checks shared by the opens of the wave devices.

#include "mmsystem/PcmFormat.h"
#include "mmsystem/WaveNotifier.h"
#include "mmsystem/mmsystem_private.h"

namespace platform {
namespace audio {

// Decides from a device's setting whether a wave open may go on. The setting "none" offers no
// device; other values offer one, reached as device 0 or through WAVE_MAPPER.
UINT DeviceCount(const std::string& setting) {
  return setting == "none" ? 0 : 1;
}

MMRESULT CheckOpen(const std::string& setting, UINT deviceId, LPCWAVEFORMATEX format, const void* handleOut,
                   DWORD flags, bool* queryOnly) {
  *queryOnly = false;
  if (setting == "none")
    return deviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
  if (deviceId != 0 && deviceId != WAVE_MAPPER)
    return MMSYSERR_BADDEVICEID;
  if (!format)
    return MMSYSERR_INVALPARAM;
  if (!IsSupportedPcm(*format))
    return WAVERR_BADFORMAT;
  // A query ends before the handle, callback type and busy checks, so it succeeds with a null
  // handleOut and on a "busy" device.
  if (flags & WAVE_FORMAT_QUERY) {
    *queryOnly = true;
    return MMSYSERR_NOERROR;
  }
  if (!handleOut)
    return MMSYSERR_INVALPARAM;
  if (!WaveNotifier::IsKnownType(flags & CALLBACK_TYPEMASK))
    return MMSYSERR_INVALFLAG;
  if (setting == "busy")
    return MMSYSERR_ALLOCATED;
  return MMSYSERR_NOERROR;
}

}  // namespace audio
}  // namespace platform
