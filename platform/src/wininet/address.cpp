// Server and object names checked and escaped for the addresses handed to
// libcurl.

#include "text/Utf.h"
#include "wininet/wininet_private.h"

namespace platform {
namespace wininet {

namespace {

// The longest name DNS allows.
constexpr size_t kMaxHostLength = 253;

bool IsAlphaNumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsIpv6Text(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsHexDigit(c) && c != ':' && c != '.') return false;
  return true;
}

bool IsHostName(const std::string& text) {
  if (text.empty() || text.size() > kMaxHostLength) return false;
  for (char c : text)
    if (!IsAlphaNumeric(c) && c != '-' && c != '.' && c != '_') return false;
  return true;
}

// Characters that an address cannot carry as they stand in a path, or that
// would end it ('#' starts the fragment, which is never sent).
bool NeedsEscape(unsigned char c) {
  if (c <= ' ' || c >= 0x7F) return true;
  for (const char* unsafe = "\"#<>\\^`{|}"; *unsafe != 0; ++unsafe)
    if (c == static_cast<unsigned char>(*unsafe)) return true;
  return false;
}

}  // namespace

bool HostForAddress(const WCHAR* serverName, std::string* host) {
  if (serverName == nullptr) return false;
  std::string name = ToUtf8(serverName);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  if (name.find(':') != std::string::npos) {
    if (!IsIpv6Text(name)) return false;
    *host = "[" + name + "]";
    return true;
  }
  if (!IsHostName(name)) return false;
  *host = name;
  return true;
}

bool PathForAddress(const WCHAR* objectName, std::string* path) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string name = ToUtf8(objectName != nullptr ? objectName : u"");
  path->assign(name.empty() || name.front() != '/' ? "/" : "");
  for (unsigned char c : name) {
    if (c < ' ' || c == 0x7F) return false;
    if (!NeedsEscape(c)) {
      path->push_back(static_cast<char>(c));
      continue;
    }
    path->push_back('%');
    path->push_back(kHex[c >> 4]);
    path->push_back(kHex[c & 15]);
  }
  return true;
}

}  // namespace wininet
}  // namespace platform
