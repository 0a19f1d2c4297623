// devicepeer: one action of another process of the device, for the tests.
//
//   devicepeer event-wait <name> <ms>   opens the auto-reset event <name>,
//                                       sets "<name>.ready", waits <ms>:
//                                       exit 0 when signalled, 1 on time-out
//   devicepeer event-set <name>         sets the existing event: 0, or 3
//                                       when no process has it
//   devicepeer file-write <path> <text> writes a device file: 0 or 4
//   devicepeer notify-set <application> sets a notification that starts the
//                                       application in 2099: 0, or 5 when
//                                       refused
//
// Names and paths are ASCII.

#include <notify.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

int WaitForEvent(const std::u16string& name, DWORD milliseconds) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (name + u".ready").c_str());
  if (!event || !ready)
    return 2;
  SetEvent(ready);
  DWORD result = WaitForSingleObject(event, milliseconds);
  CloseHandle(ready);
  CloseHandle(event);
  return result == WAIT_OBJECT_0 ? 0 : 1;
}

int SetNamedEvent(const std::u16string& name) {
  HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  if (!event)
    return 3;
  BOOL set = SetEvent(event);
  CloseHandle(event);
  return set ? 0 : 2;
}

int WriteDeviceFile(const std::u16string& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return 4;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 4;
}

int SetNotification(const std::u16string& application) {
  CE_NOTIFICATION_TRIGGER trigger = {};
  trigger.dwSize = sizeof trigger;
  trigger.dwType = CNT_TIME;
  trigger.lpszApplication = const_cast<WCHAR*>(application.c_str());
  trigger.lpszArguments = const_cast<WCHAR*>(u"");
  trigger.stStartTime = {2099, 1, 4, 1, 8, 0, 0, 0};
  return CeSetUserNotificationEx(nullptr, &trigger, nullptr) ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc > 1 ? argv[1] : "";
  if (action == "event-wait" && argc == 4)
    return WaitForEvent(Widen(argv[2]), static_cast<DWORD>(std::atoi(argv[3])));
  if (action == "event-set" && argc == 3)
    return SetNamedEvent(Widen(argv[2]));
  if (action == "file-write" && argc == 4)
    return WriteDeviceFile(Widen(argv[2]), argv[3]);
  if (action == "notify-set" && argc == 3)
    return SetNotification(Widen(argv[2]));
  return 2;
}
