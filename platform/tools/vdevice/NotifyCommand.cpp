// "vdevice notify list | start | clear <handle>" and "vdevice led".

#include "NotifyCommand.h"

#include "DeviceTimeText.h"
#include "notify/NotificationStore.h"
#include "text/Utf.h"

#include <vocel/deviceled.h>
#include <vocel/notifyservice.h>

#include <notify.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Control characters would break the one-line-per-notification listing.
std::string Printable(const std::u16string& text) {
  std::string printable;
  for (char c : platform::ToUtf8(text)) {
    // Works on UTF-8 bytes: those of multi-byte characters are 0x80 or above and pass unchanged.
    // Without the unsigned cast they could be negative where char is signed, and would be escaped.
    // A tab becomes \x09, which keeps the columns apart.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

// One line per notification, oldest first: handle, local start time,
// application and arguments, separated by tabs.
int List() {
  struct stat status;
  // A missing store is an empty list, not an error, so this must come before the store is touched.
  if (stat(device::NotificationStorePath().c_str(), &status) != 0)
    return kDone;  // nothing was ever stored; looking makes no store
  platform::NotificationStore& store = platform::NotificationStore::Instance();
  store.OpenExistingOnly();
  std::vector<platform::StoredNotification> all;
  DWORD error = store.All(&all);
  if (error != ERROR_SUCCESS) {
    std::fprintf(stderr, "vdevice notify: cannot read %s: error %lu\n", device::NotificationStorePath().c_str(),
                 static_cast<unsigned long>(error));
    return kFailed;
  }
  // Prints in the order the store returned; nothing is sorted here. The first column is the
  // decimal id that "clear" takes as its handle.
  for (const platform::StoredNotification& notification : all)
    std::printf("%lld\t%s\t%s\t%s\n", static_cast<long long>(notification.id), TicksText(notification.start).c_str(),
                Printable(notification.application).c_str(), Printable(notification.arguments).c_str());
  return kDone;
}

int Clear(const std::string& handleText) {
  char* end = nullptr;
  long long id = std::strtoll(handleText.c_str(), &end, 10);
  // Needs a whole positive decimal number, so trailing characters, zero and negative ids are bad
  // usage and never reach the call below.
  if (end == handleText.c_str() || *end != '\0' || id <= 0)
    return kUsage;
  // The id itself is the handle value; going through uintptr_t makes the integer pointer-sized
  // before it is turned into a HANDLE.
  if (CeClearUserNotification(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(id))))
    return kDone;
  // GetLastError is read as an argument, before fprintf runs and could change it.
  std::fprintf(stderr, "vdevice notify: cannot clear %lld: error %lu\n", id,
               static_cast<unsigned long>(GetLastError()));
  return kFailed;
}

}  // namespace

int RunNotifyCommand(int argc, char** argv) {
  // With no arguments the command is empty, matches nothing below and ends as bad usage.
  const std::string command = argc > 0 ? argv[0] : "";
  if (command == "list" && argc == 1)
    return List();
  // Nothing is printed here on failure; the exit code alone tells.
  if (command == "start" && argc == 1)
    return device::StartNotificationService() ? kDone : kFailed;
  if (command == "clear" && argc == 2)
    return Clear(argv[1]);
  return kUsage;
}

// argv leaves out the command word, so a plain query has argc 0.
int RunLedCommand(int argc, char**) {
  if (argc != 0)
    return kUsage;
  std::printf("%s\n", device::LedStateName(device::CurrentLedState()));
  return kDone;
}
