// Where a wave device's notifications go, as its open flags chose: a
// thread's queue, a window, an event, a function, or nowhere.
#pragma once

#include <mmsystem.h>
#include <windows.h>

namespace platform {
namespace audio {

class WaveNotifier {
 public:
  WaveNotifier() = default;
  WaveNotifier(DWORD type, DWORD_PTR callback, DWORD_PTR instance)
      : m_type(type), m_callback(callback), m_instance(instance) {}

  static bool IsKnownType(DWORD type);
  void SetDevice(HANDLE device) { m_device = device; }
  // param is the WAVEHDR* of DONE and DATA, else 0.
  void Notify(UINT message, DWORD_PTR param) const;

 private:
  DWORD m_type = CALLBACK_NULL;
  DWORD_PTR m_callback = 0;
  DWORD_PTR m_instance = 0;
  HANDLE m_device = nullptr;
};

}  // namespace audio
}  // namespace platform
