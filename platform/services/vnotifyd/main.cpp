// vnotifyd: the device's notification service (vocel/notifyservice.h).
//
// Started by StartNotificationService with the device root in
// VOCEL_DEVICE_ROOT. The first process forks the service and ends once the
// service serves (exit code 0) or could not start (1), so that its starter
// knows without waiting for the service's end.

#include <vocel/notifyservice.h>

#include <cerrno>

#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Longer than any start of the service; a service that takes longer
// counts as failed.
constexpr int kStartLimitMs = 10000;

int WaitForService(int readFd) {
  pollfd watched = {readFd, POLLIN, 0};
  int ready;
  while ((ready = poll(&watched, 1, kStartLimitMs)) < 0 && errno == EINTR) {}
  char state = 0;
  if (ready <= 0 || read(readFd, &state, 1) != 1)
    return 1;
  return state == 'R' ? 0 : 1;
}

}  // namespace

int main() {
  int channel[2];
  if (pipe(channel) != 0)
    return 1;
  pid_t service = fork();
  if (service < 0)
    return 1;
  if (service > 0) {
    close(channel[1]);
    return WaitForService(channel[0]);
  }
  close(channel[0]);
  return device::RunNotificationService(channel[1]);
}
