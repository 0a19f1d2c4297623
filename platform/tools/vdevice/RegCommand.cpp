// "vdevice reg get|set|delete|list <ROOT\key\path> [name] [type value]".

#include "RegCommand.h"

#include "text/Utf.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <strings.h>

namespace {

// Runs one registry operation per call. RunRegCommand splits the path argument into a root handle
// and a subkey path, then chooses Get, Set, Delete or List by the sub-command and the argument
// count. ParseValue turns command-line text into the bytes to store and ValueText turns stored
// bytes back into text, both working from the type. Keys are opened through OpenedKey, which
// closes them on every return path. Registry errors are reported by Fail and become exit code 1.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Either spelling of a root is accepted, and SplitRoot compares them without regard to case.
struct RootName {
  const char* shortName;
  const char* longName;
  HKEY key;
};

const RootName kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
};

struct TypeName {
  const char* name;
  DWORD type;
};

// Read in both directions: ParseValue looks up the type for a name, and TypeText the name for a
// type. Names are matched exactly, in lower case.
const TypeName kTypes[] = {
    {"sz", REG_SZ},       {"expand_sz", REG_EXPAND_SZ}, {"binary", REG_BINARY},
    {"dword", REG_DWORD}, {"multi_sz", REG_MULTI_SZ},   {"none", REG_NONE},
};

int Fail(const std::string& what, LONG error) {
  std::fprintf(stderr, "vdevice reg: %s: error %ld\n", what.c_str(), static_cast<long>(error));
  return kFailed;
}

// "HKLM\Software\Tarvo" -> HKEY_LOCAL_MACHINE and "Software\Tarvo".
bool SplitRoot(const std::string& text, HKEY* root, std::u16string* path) {
  // Without a backslash, find gives npos and substr takes the whole text, so "HKLM" alone means
  // the root itself with an empty path.
  size_t slash = text.find('\\');
  std::string rootText = text.substr(0, slash);
  for (const RootName& name : kRoots) {
    if (strcasecmp(rootText.c_str(), name.shortName) == 0 || strcasecmp(rootText.c_str(), name.longName) == 0) {
      *root = name.key;
      *path = slash == std::string::npos ? std::u16string() : platform::FromUtf8(text.substr(slash + 1));
      return true;
    }
  }
  return false;
}

// Returns null for a type outside the table; the caller has to supply its own text.
const char* TypeText(DWORD type) {
  for (const TypeName& name : kTypes) {
    if (name.type == type)
      return name.name;
  }
  return nullptr;
}

// Text of a string value: up to the first NUL (the stored size may count it).
std::string StringText(const std::vector<BYTE>& data) {
  // Halving the byte count drops an odd last byte. The bytes are copied into a char16_t string
  // rather than cast in place, and c_str() then ends the text at the first NUL.
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(&text[0], data.data(), text.size() * 2);
  return platform::ToUtf8(text.c_str());
}

std::vector<std::string> MultiStringItems(const std::vector<BYTE>& data) {
  std::u16string all(data.size() / 2, u'\0');
  std::memcpy(&all[0], data.data(), all.size() * 2);
  std::vector<std::string> items;
  // An empty item marks the end of the list, so the loop stops at a NUL found where an item should
  // start. The units a, NUL, b, NUL, NUL give "a" and "b".
  for (size_t start = 0; start < all.size() && all[start] != 0;) {
    size_t end = all.find(u'\0', start);
    // Stored data may lack its last NUL; the final item then runs to the end of the data.
    if (end == std::u16string::npos)
      end = all.size();
    items.push_back(platform::ToUtf8(all.substr(start, end - start)));
    start = end + 1;
  }
  return items;
}

std::string HexText(const std::vector<BYTE>& data) {
  std::string hex;
  char pair[3];
  for (BYTE b : data) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

// One value as text: strings as they are, DWORDs in decimal, multi-strings
// joined by separator, everything else as hex bytes.
std::string ValueText(DWORD type, const std::vector<BYTE>& data, const char* separator) {
  if (type == REG_SZ || type == REG_EXPAND_SZ)
    return StringText(data);
  // A value marked as a DWORD but not four bytes long is left to the hex output below, so the copy
  // here cannot run past the data.
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD value;
    std::memcpy(&value, data.data(), sizeof value);
    return std::to_string(value);
  }
  if (type == REG_MULTI_SZ) {
    std::string joined;
    // MultiStringItems returns no empty items, so joined is empty just before the first one and no
    // separator is put in front of it.
    for (const std::string& item : MultiStringItems(data))
      joined += (joined.empty() ? "" : separator) + item;
    return joined;
  }
  return HexText(data);
}

// Empty text is valid and gives no bytes, which allows an empty binary value to be set.
bool ParseHex(const std::string& text, std::vector<BYTE>* bytes) {
  if (text.size() % 2 != 0)
    return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    std::string pair = text.substr(i, 2);
    unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    // strtoul would skip a leading space or accept a sign, so " f" or "+f" would pass as one
    // digit; checking the first character rules these out. The end check catches a bad second
    // character, as in "1g".
    if (*end != 0 || !std::isxdigit(static_cast<unsigned char>(pair[0])))
      return false;
    bytes->push_back(static_cast<BYTE>(value));
  }
  return true;
}

// Value bytes from the command line: sz and expand_sz text (stored with its
// NUL), dword decimal or 0x hex, binary hex pairs, multi_sz items separated
// by ";".
bool ParseValue(const std::string& typeText, const std::string& text, DWORD* type, std::vector<BYTE>* bytes) {
  const TypeName* found = nullptr;
  for (const TypeName& name : kTypes) {
    if (typeText == name.name)
      found = &name;
  }
  if (!found)
    return false;
  *type = found->type;
  // Appends the text with its NUL, two bytes per unit: "ab" adds (2 + 1) * 2 = 6 bytes.
  auto appendText = [bytes](const std::u16string& wide) {
    const BYTE* raw = reinterpret_cast<const BYTE*>(wide.c_str());
    bytes->insert(bytes->end(), raw, raw + (wide.size() + 1) * 2);
  };
  switch (found->type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      appendText(platform::FromUtf8(text));
      return true;
    case REG_DWORD: {
      char* end = nullptr;
      unsigned long long value = std::strtoull(text.c_str(), &end, 0);
      // Parsing in 64 bits lets 4294967296 be seen as too large instead of being cut to 0. Text
      // with no digits or with trailing characters is refused as well.
      if (text.empty() || *end != 0 || value > 0xFFFFFFFFull)
        return false;
      DWORD dword = static_cast<DWORD>(value);
      const BYTE* raw = reinterpret_cast<const BYTE*>(&dword);
      bytes->assign(raw, raw + sizeof dword);
      return true;
    }
    case REG_MULTI_SZ: {
      for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
          end = text.size();
        // Empty pieces are left out because an empty item would end the list early. "a;;b" stores
        // a, NUL, b, NUL and the closing NUL below, 10 bytes in total.
        if (end > start)
          appendText(platform::FromUtf8(text.substr(start, end - start)));
        // At the last piece end equals text.size(), so start becomes one more than the size and
        // the loop ends.
        start = end + 1;
      }
      bytes->push_back(0);
      bytes->push_back(0);
      return true;
    }
    default:
      return ParseHex(text, bytes);
  }
}

// Owns one key handle. The handle stays null when an open fails, and the destructor then closes
// nothing. Use one object per open: a second call through Out() would overwrite the first handle
// without closing it.
class OpenedKey {
 public:
  ~OpenedKey() {
    if (m_key)
      RegCloseKey(m_key);
  }
  HKEY* Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

int Get(HKEY root, const std::u16string& path, const std::string& name) {
  OpenedKey key;
  if (LONG error = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()); error != ERROR_SUCCESS)
    return Fail("open", error);
  std::u16string valueName = platform::FromUtf8(name);
  DWORD type = 0, size = 0;
  // The first query passes no buffer and just learns the size; the second reads the data. If the
  // value grows in between, the second query fails and the error is reported.
  if (LONG error = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
      error != ERROR_SUCCESS)
    return Fail("query " + name, error);
  std::vector<BYTE> data(size);
  if (LONG error = RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data.data(), &size);
      error != ERROR_SUCCESS)
    return Fail("query " + name, error);
  data.resize(size);
  std::printf("%s\n", ValueText(type, data, "\n").c_str());
  return kDone;
}

int Set(HKEY root, const std::u16string& path, const std::string& name, const std::string& typeText,
        const std::string& valueText) {
  DWORD type;
  std::vector<BYTE> data;
  // The value is parsed before the key is created, so a mistyped value does not leave a new empty
  // key behind.
  if (!ParseValue(typeText, valueText, &type, &data)) {
    std::fprintf(stderr, "vdevice reg: cannot read %s value \"%s\"\n", typeText.c_str(), valueText.c_str());
    return kUsage;
  }
  OpenedKey key;
  if (LONG error = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
      error != ERROR_SUCCESS)
    return Fail("create", error);
  std::u16string valueName = platform::FromUtf8(name);
  LONG error = RegSetValueExW(key.Get(), valueName.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size()));
  // Flushing is part of the result: a value that was set but could not be flushed is reported as a
  // failure.
  if (error == ERROR_SUCCESS)
    error = RegFlushKey(key.Get());
  return error == ERROR_SUCCESS ? kDone : Fail("set " + name, error);
}

int Delete(HKEY root, const std::u16string& path, const char* name) {
  // A null name means the key itself. An empty name is different: it goes on to delete the key's
  // default value.
  if (!name) {
    if (path.empty()) {
      std::fprintf(stderr, "vdevice reg: a root cannot be deleted\n");
      return kUsage;
    }
    LONG error = RegDeleteKeyW(root, path.c_str());
    return error == ERROR_SUCCESS ? kDone : Fail("delete key", error);
  }
  OpenedKey key;
  if (LONG error = RegOpenKeyExW(root, path.c_str(), 0, KEY_WRITE, key.Out()); error != ERROR_SUCCESS)
    return Fail("open", error);
  LONG error = RegDeleteValueW(key.Get(), platform::FromUtf8(name).c_str());
  return error == ERROR_SUCCESS ? kDone : Fail(std::string("delete ") + name, error);
}

// Subkeys as "name\", then values as "name<TAB>type<TAB>value" (the default
// value's name is empty; multi-strings are joined by ";").
int List(HKEY root, const std::u16string& path) {
  OpenedKey key;
  if (LONG error = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()); error != ERROR_SUCCESS)
    return Fail("open", error);
  DWORD maxName = 0, maxValueName = 0, maxValue = 0;
  if (LONG error = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, &maxName, nullptr, nullptr,
                                    &maxValueName, &maxValue, nullptr, nullptr);
      error != ERROR_SUCCESS)
    return Fail("query", error);
  // The lengths from RegQueryInfoKeyW do not count the NUL, hence the + 1. One buffer sized for
  // the longer of the two serves both loops.
  std::vector<WCHAR> name(std::max(maxName, maxValueName) + 1);
  for (DWORD index = 0;; ++index) {
    // The call replaces length with the length of the name it returned, so the full capacity has
    // to be set again each time round.
    DWORD length = static_cast<DWORD>(name.size());
    LONG error = RegEnumKeyExW(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (error == ERROR_NO_MORE_ITEMS)
      break;
    if (error != ERROR_SUCCESS)
      return Fail("enumerate keys", error);
    std::printf("%s\\\n", platform::ToUtf8(name.data()).c_str());
  }
  std::vector<BYTE> data(maxValue);
  for (DWORD index = 0;; ++index) {
    DWORD length = static_cast<DWORD>(name.size());
    DWORD type = 0, size = static_cast<DWORD>(data.size());
    LONG error = RegEnumValueW(key.Get(), index, name.data(), &length, nullptr, &type, data.data(), &size);
    if (error == ERROR_NO_MORE_ITEMS)
      break;
    if (error != ERROR_SUCCESS)
      return Fail("enumerate values", error);
    const char* typeText = TypeText(type);
    std::string typeField = typeText ? typeText : std::to_string(type);
    // Copies just the bytes of this value; the shared buffer may still hold the tail of a longer
    // one read before.
    std::vector<BYTE> value(data.begin(), data.begin() + size);
    std::printf("%s\t%s\t%s\n", platform::ToUtf8(name.data()).c_str(), typeField.c_str(),
                ValueText(type, value, ";").c_str());
  }
  return kDone;
}

}  // namespace

int RunRegCommand(int argc, char** argv) {
  if (argc < 2)
    return kUsage;
  const std::string command = argv[0];
  HKEY root;
  std::u16string path;
  // The root is checked before the sub-command, so a bad root is reported even when the
  // sub-command is unknown too.
  if (!SplitRoot(argv[1], &root, &path)) {
    std::fprintf(stderr, "vdevice reg: \"%s\" does not start with HKLM, HKCU or HKCR\n", argv[1]);
    return kUsage;
  }
  if (command == "get" && argc == 3)
    return Get(root, path, argv[2]);
  if (command == "set" && argc == 5)
    return Set(root, path, argv[2], argv[3], argv[4]);
  if (command == "delete" && (argc == 2 || argc == 3))
    return Delete(root, path, argc == 3 ? argv[2] : nullptr);
  if (command == "list" && argc == 2)
    return List(root, path);
  return kUsage;
}
