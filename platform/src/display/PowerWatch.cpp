// The power state's watch.

#include "display/PowerWatch.h"

#include <vocel/device.h>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::display {

namespace {

// The state's file is replaced whole (written beside it, then renamed), or
// removed; written in place by an older writer.
constexpr uint32_t kPowerFileEvents = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_CREATE;
constexpr char kPowerFileName[] = "power";

}  // namespace

// The folder is watched rather than the file, because a rename puts a new file in place and a
// watch on the old one would miss later changes. Any failure goes through Stop, which closes
// whatever was opened.
bool PowerWatch::Start(void (*changed)()) {
  m_onChange = changed;
  m_inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  m_stop = eventfd(0, EFD_CLOEXEC);
  if (m_inotify < 0 || m_stop < 0 || inotify_add_watch(m_inotify, device::RunFolder().c_str(), kPowerFileEvents) < 0 ||
      pthread_create(&m_thread, nullptr, &PowerWatch::Run, this) != 0) {
    Stop();
    return false;
  }
  // Set only once the thread exists, so Stop never joins a thread that was not created.
  m_running = true;
  return true;
}

void PowerWatch::Stop() {
  if (m_running) {
    // An eventfd takes writes of eight bytes.
    const uint64_t one = 1;
    (void)!write(m_stop, &one, sizeof one);
    pthread_join(m_thread, nullptr);
    m_running = false;
  }
  // Closed after the join, since the thread polls both; -1 lets the destructor call Stop again.
  for (int* fd : {&m_inotify, &m_stop}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

void* PowerWatch::Run(void* watch) {
  static_cast<PowerWatch*>(watch)->Watch();
  return nullptr;
}

void PowerWatch::Watch() {
  pollfd waits[2] = {{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}};
  while (poll(waits, 2, -1) >= 0 || errno == EINTR) {
    if (waits[1].revents)
      return;
    if ((waits[0].revents & POLLIN) && ReadNotices()) {
      // Set before the callback, so that a presenter it wakes already finds the change.
      m_changed = true;
      m_onChange();
    }
  }
}

bool PowerWatch::ReadNotices() {
  alignas(inotify_event) char buffer[4096];
  bool power = false;
  ssize_t length;
  // Reads until the non-blocking descriptor is empty, so several notices of one replacement can
  // end in a single callback.
  while ((length = read(m_inotify, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && std::strcmp(event->name, kPowerFileName) == 0)
        power = true;
      // len counts the name's padding, so this lands on the next record.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return power;
}

}  // namespace platform::display
