// The shell's hardware-key table: HKEY_LOCAL_MACHINE
// "Software\Microsoft\Shell\Keys\40xx", one subkey per key, named "40" and
// the key code in lower-case hex, padded on the left with a blank to two
// characters ("40c1", "40 5"); its default value is the command the key
// starts. Read when the shell starts and again on each SPI_APPBUTTONCHANGE
// broadcast, not in between.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace platform::shell {

class KeyTable {
 public:
  void Load();
  // The key's command as last loaded; false when it has none.
  bool CommandFor(UINT key, std::u16string* command) const;

  // The key a subkey name stands for; false for any other name.
  static bool KeyOfSubkeyName(const std::u16string& name, UINT* key);

 private:
  std::map<UINT, std::u16string> m_commands;
};

}  // namespace platform::shell
