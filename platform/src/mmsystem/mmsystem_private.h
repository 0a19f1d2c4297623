// Private header of the wave devices: nothing above platform/ includes it.
#pragma once

#include <mmsystem.h>
#include <windows.h>

#include <string>

namespace platform {
namespace audio {

// The checks that waveInOpen and waveOutOpen share, in the platform's order
// (device, format, query, flags, busy). MMSYSERR_NOERROR when the open may
// go on; *queryOnly is set for WAVE_FORMAT_QUERY.
MMRESULT CheckOpen(const std::string& setting, UINT deviceId, LPCWAVEFORMATEX format, const void* handleOut,
                   DWORD flags, bool* queryOnly);

// Number of devices a setting offers: none for "none".
UINT DeviceCount(const std::string& setting);

}  // namespace audio
}  // namespace platform
