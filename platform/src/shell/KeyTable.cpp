// The shell's hardware-key table.

#include "shell/KeyTable.h"

namespace platform::shell {

namespace {

// Holds the commands of the hardware keys in a map filled from the registry. Load rebuilds the map
// from the subkeys that name a key and carry a command; CommandFor answers from the map alone, so
// a registry change counts only after the next Load.
const char16_t kKeysKey[] = u"Software\\Microsoft\\Shell\\Keys";
constexpr DWORD kSubkeyChars = 16;

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  return -1;
}

bool ReadCommand(HKEY keys, const char16_t* name, std::u16string* command) {
  HKEY key;
  if (RegOpenKeyExW(keys, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char16_t text[MAX_PATH] = {};
  DWORD type = 0;
  // The character held back keeps the zeroed buffer terminated even when the stored text is not.
  DWORD size = sizeof text - sizeof(char16_t);
  const bool read = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
                        ERROR_SUCCESS &&
                    (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(key);
  *command = text;
  return read && !command->empty();
}

}  // namespace

bool KeyTable::KeyOfSubkeyName(const std::u16string& name, UINT* key) {
  if (name.size() != 4 || name.compare(0, 2, u"40") != 0)
    return false;
  // "40C1" gives 12 * 16 + 1 = 193 and "40 5" gives 5; "4000" is refused below, as key 0.
  const int high = name[2] == u' ' ? 0 : HexDigit(name[2]);
  const int low = HexDigit(name[3]);
  if (high < 0 || low < 0)
    return false;
  *key = static_cast<UINT>(high * 16 + low);
  return *key != 0;
}

void KeyTable::Load() {
  // Cleared before the open, so a missing key leaves an empty table, not the old one.
  m_commands.clear();
  HKEY keys;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKeysKey, 0, KEY_READ, &keys) != ERROR_SUCCESS)
    return;
  for (DWORD index = 0;; ++index) {
    char16_t name[kSubkeyChars];
    DWORD chars = kSubkeyChars;
    LONG result = RegEnumKeyExW(keys, index, name, &chars, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer cannot be a four-character key name: skip it and go on.
    if (result == ERROR_MORE_DATA)
      continue;
    if (result != ERROR_SUCCESS)
      break;
    UINT key = 0;
    std::u16string command;
    if (KeyOfSubkeyName(name, &key) && ReadCommand(keys, name, &command))
      m_commands[key] = command;
  }
  RegCloseKey(keys);
}

bool KeyTable::CommandFor(UINT key, std::u16string* command) const {
  auto found = m_commands.find(key);
  if (found == m_commands.end())
    return false;
  *command = found->second;
  return true;
}

}  // namespace platform::shell
