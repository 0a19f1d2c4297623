// Private header of the HTTP client calls: nothing above platform/ includes it.
#pragma once

#include <wininet.h>

#include <string>

namespace platform {
namespace wininet {

// The server name as it goes into an address ("example.org", "10.0.0.1",
// "[::1]" for an IPv6 address given with or without brackets); false when
// it is empty or holds anything a host name cannot.
[[nodiscard]] bool HostForAddress(const WCHAR* serverName, std::string* host);
// The object name as it goes into an address: a leading '/' added, blanks,
// non-ASCII and the characters an address cannot carry as they stand
// percent-escaped. False when it holds control characters (a line break
// would end the request line).
[[nodiscard]] bool PathForAddress(const WCHAR* objectName, std::string* path);

// Sets the last error and answers FALSE, for the calls' failure paths.
BOOL Fail(DWORD error);

// Counts the calls that block on a server, for device::WaitForBlockedHttpCalls.
// Held by a call for as long as it waits.
class BlockedCall {
 public:
  BlockedCall() = default;
  ~BlockedCall();
  BlockedCall(const BlockedCall&) = delete;
  BlockedCall& operator=(const BlockedCall&) = delete;
  // Counts the call from now on (once).
  void Begin();

 private:
  bool m_counted = false;
};

}  // namespace wininet
}  // namespace platform
