// Reading the kernel's notices of watched folders (inotify).
#pragma once

#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

// The most one notice takes: its header and the longest name, padded.
constexpr ssize_t kLargestNoticeBytes = sizeof(inotify_event) + NAME_MAX + 1;

// Hands each notice queued on notices (a non-blocking inotify descriptor)
// to apply, oldest first, until none is left or apply answers false.
// A read hands over every queued notice that fits: one that left room for
// the largest notice found the queue empty, and no second read is needed.
template <typename Apply>
void ReadQueuedNotices(int notices, Apply apply) {
  alignas(inotify_event) char buffer[16384];
  ssize_t length;
  while ((length = read(notices, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < length;) {
      const inotify_event& event = *reinterpret_cast<const inotify_event*>(buffer + at);
      if (!apply(event))
        return;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
    if (length <= static_cast<ssize_t>(sizeof buffer) - kLargestNoticeBytes)
      return;
  }
}

}  // namespace platform
