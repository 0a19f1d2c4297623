// Notifications of the wave devices.

#include "mmsystem/WaveNotifier.h"

namespace platform {
namespace audio {

bool WaveNotifier::IsKnownType(DWORD type) {
  return type == CALLBACK_NULL || type == CALLBACK_THREAD || type == CALLBACK_WINDOW || type == CALLBACK_EVENT ||
         type == CALLBACK_FUNCTION;
}

void WaveNotifier::Notify(UINT message, DWORD_PTR param) const {
  // A receiver that has gone loses the notice, as on the device.
  switch (m_type) {
    case CALLBACK_THREAD:
      PostThreadMessageW(static_cast<DWORD>(m_callback), message, reinterpret_cast<WPARAM>(m_device),
                         static_cast<LPARAM>(param));
      break;
    case CALLBACK_WINDOW:
      PostMessageW(reinterpret_cast<HWND>(m_callback), message, reinterpret_cast<WPARAM>(m_device),
                   static_cast<LPARAM>(param));
      break;
    case CALLBACK_EVENT:
      SetEvent(reinterpret_cast<HANDLE>(m_callback));
      break;
    case CALLBACK_FUNCTION:
      if (m_callback)
        reinterpret_cast<LPWAVECALLBACK>(m_callback)(m_device, message, m_instance, param, 0);
      break;
    default:
      break;
  }
}

}  // namespace audio
}  // namespace platform
