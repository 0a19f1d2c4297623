// Tells the presenter when the device is switched off or on, without
// looking: a thread sleeps on the kernel's notices of the run folder, where
// the power state is kept, and calls back when the state's file changes.
#pragma once

#include <atomic>

#include <pthread.h>

namespace platform::display {

class PowerWatch {
 public:
  PowerWatch() = default;
  PowerWatch(const PowerWatch&) = delete;
  PowerWatch& operator=(const PowerWatch&) = delete;
  ~PowerWatch() { Stop(); }

  // Starts watching; changed is called on the watch's thread after each
  // change of the power state's file. False when the folder cannot be
  // watched: the caller then looks for itself now and then.
  bool Start(void (*changed)());
  void Stop();
  // Whether the file changed since the last TakeChange; TakeChange also
  // forgets it.
  bool HasChange() const { return m_changed.load(); }
  bool TakeChange() { return m_changed.exchange(false); }

 private:
  static void* Run(void* watch);
  void Watch();
  // Reads the notices waiting; whether one was about the power state's file.
  bool ReadNotices();

  void (*m_onChange)() = nullptr;
  std::atomic<bool> m_changed{false};
  int m_inotify = -1;
  int m_stop = -1;  // an eventfd that ends the thread
  pthread_t m_thread = {};
  bool m_running = false;
};

}  // namespace platform::display
