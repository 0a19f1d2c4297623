// vdevice: the emulated device's control tool, for tests, scripts and people.
//
//   vdevice root                      prints the device root
//   vdevice init                      creates the root's folders
//   vdevice stage <bin-folder>        installs the built deliverables
//   vdevice reg get <KEY> <name>
//   vdevice reg set <KEY> <name> sz|expand_sz|dword|binary|multi_sz <value>
//   vdevice reg delete <KEY> [name]   without a name: the key and its subtree
//   vdevice reg list <KEY>
//   vdevice card insert <NAME> [SIZE] a storage card appears as "\<NAME>";
//                                     SIZE (bytes, or with K, M or G) limits it
//   vdevice card remove <NAME>        the card's folder goes (its files wait)
//   vdevice card list                 the inserted cards: name, tab, size limit
//   vdevice clock [set <time> | advance <duration> | factor <x> | zone host|<+-HH:MM> | reset]
//                                     the device clock (time: YYYY-MM-DD HH:MM[:SS], local;
//                                     duration: <n>[s|m|h|d])
//   vdevice notify list | start | clear <handle>
//                                     the notification store and service
//   vdevice power [on | off | state]  the device's power state ("suspend" is "off")
//   vdevice boot                      boots the device: services, shell, start-up folder
//   vdevice button N [hold MS]        presses application button N (1-15) or a key
//   vdevice services                  the running services: name, device name, library
//   vdevice call [in NUMBER | out NUMBER | withheld] [--data]
//   vdevice call answer | hangup | show
//                                     the network calls the device (in, withheld), the
//                                     device dials (out); the call is answered or ended
//   vdevice phone [lines voice|receive... | lines none]
//                                     the device's line devices
//   vdevice contact add "First;Middle;Last" [NUMBER...] | list
//                                     the device's contacts
//   vdevice bt stack [on | off]       the Bluetooth stack ("\\Windows\\ws2.dll")
//   vdevice bt radio [on | off]       the Bluetooth radio
//   vdevice bt peer add NAME ADDRESS [BEHAVIOUR] [STORAGE] | peer remove NAME | peers
//                                     the devices that discovery finds (BEHAVIOUR:
//                                     accept, split, long, small, refuse, refuse-put,
//                                     silent, garbage, hangup, drip, stall; STORAGE: what
//                                     the peer stores at most, such as 64M, the default)
//   vdevice bt received NAME          the files peer NAME received, with their sizes
//   vdevice led                       the notification LED: off, on or blink
//   vdevice [--pid N] tap X Y         the stylus taps the screen
//   vdevice [--pid N] hold X Y MS     the stylus stays down MS milliseconds
//   vdevice [--pid N] drag X1 Y1 X2 Y2
//   vdevice [--pid N] key NAME|VK [down|up]   without down/up: press and release
//   vdevice [--pid N] text "..."      characters as the input panel types them
//   vdevice [--pid N] screenshot FILE the screen as a PNG
//
// KEY is HKLM, HKCU or HKCR followed by "\" and the key's path. The device
// root is $VOCEL_DEVICE_ROOT, else $XDG_DATA_HOME/vocel/device. The screen
// commands go to the program of this device whose screen was used last (or
// to process N); key names are listed in the README.

#include "BluetoothCommand.h"
#include "CardCommand.h"
#include "DeviceCommand.h"
#include "ClockCommand.h"
#include "NotifyCommand.h"
#include "PhoneCommand.h"
#include "RegCommand.h"
#include "ScreenCommand.h"
#include "Stage.h"

#include <vocel/device.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vdevice root | init | stage <bin-folder>\n"
               "       vdevice reg get <KEY> <name>\n"
               "       vdevice reg set <KEY> <name> sz|expand_sz|dword|binary|multi_sz <value>\n"
               "       vdevice reg delete <KEY> [name]\n"
               "       vdevice reg list <KEY>\n"
               "       vdevice card insert <NAME> [SIZE] | remove <NAME> | list\n"
               "       vdevice clock [set <YYYY-MM-DD HH:MM[:SS]> | advance <n>[s|m|h|d] | factor <x> |\n"
               "                      zone host|<+-HH:MM> | reset]\n"
               "       vdevice notify list | start | clear <handle>\n"
               "       vdevice power [on | off | state] | boot | services\n"
               "       vdevice button N|NAME [hold MS]\n"
               "       vdevice call in <NUMBER> [--data] | out <NUMBER> [--data] | withheld [--data] |\n"
               "                    answer | hangup | show\n"
               "       vdevice phone [lines voice|receive... | lines none]\n"
               "       vdevice contact add <First;Middle;Last> [NUMBER...] | list\n"
               "       vdevice bt stack [on|off] | radio [on|off] | peers | received <NAME> |\n"
               "                  peer add <NAME> <ADDRESS> [BEHAVIOUR] [STORAGE] | peer remove <NAME>\n"
               "       vdevice led\n"
               "       vdevice [--pid N] tap X Y | hold X Y MS | drag X1 Y1 X2 Y2\n"
               "       vdevice [--pid N] key NAME|VK [down|up] | text TEXT | screenshot FILE\n"
               "KEY: HKLM|HKCU|HKCR\\path\\of\\the\\key\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long process = 0;
  if (argc >= 3 && std::strcmp(argv[1], "--pid") == 0) {
    char* end = nullptr;
    process = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end || process == 0)
      return Usage();
    argc -= 2;
    argv += 2;
  }
  if (argc < 2)
    return Usage();
  if (!device::AcceptRootOrSay("vdevice"))
    return 1;
  if (IsScreenCommand(argv[1])) {
    int result = RunScreenCommand(argc - 1, argv + 1, process);
    return result == 2 ? Usage() : result;
  }
  if (process)
    return Usage();
  const std::string command = argv[1];
  if (command == "root" && argc == 2) {
    std::printf("%s\n", device::Root().c_str());
    return 0;
  }
  if (command == "init" && argc == 2) {
    if (device::EnsureLayout())
      return 0;
    std::fprintf(stderr, "vdevice init: cannot create the device root %s\n", device::Root().c_str());
    return 1;
  }
  if (command == "stage" && argc == 3)
    return StageDeliverables(argv[2]);
  int result = 2;
  if (command == "reg" && argc >= 3)
    result = RunRegCommand(argc - 2, argv + 2);
  else if (command == "card" && argc >= 3)
    result = RunCardCommand(argc - 2, argv + 2);
  else if (command == "clock")
    result = RunClockCommand(argc - 2, argv + 2);
  else if (command == "notify")
    result = RunNotifyCommand(argc - 2, argv + 2);
  else if (command == "power")
    result = RunPowerCommand(argc - 2, argv + 2);
  else if (command == "boot")
    result = RunBootCommand(argc - 2, argv + 2);
  else if (command == "button" && argc >= 3)
    result = RunButtonCommand(argc - 2, argv + 2);
  else if (command == "services")
    result = RunServicesCommand(argc - 2, argv + 2);
  else if (command == "call")
    result = RunCallCommand(argc - 2, argv + 2);
  else if (command == "phone")
    result = RunPhoneCommand(argc - 2, argv + 2);
  else if (command == "contact" && argc >= 3)
    result = RunContactCommand(argc - 2, argv + 2);
  else if (command == "bt" && argc >= 3)
    result = RunBluetoothCommand(argc - 2, argv + 2);
  else if (command == "led")
    result = RunLedCommand(argc - 2, argv + 2);
  return result == 2 ? Usage() : result;
}
