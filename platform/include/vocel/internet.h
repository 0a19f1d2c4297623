// The HTTP client's test hook. The layer's own interface, not the
// platform's: the system never calls it.
#pragma once

namespace device {

// Waits up to timeoutMs until at least count calls of the HTTP client (sends
// and reads) are blocked waiting for a server; false when that did not
// happen in time. Lets a test close a handle under a call that is certain to
// wait.
bool WaitForBlockedHttpCalls(unsigned count, unsigned timeoutMs);

}  // namespace device
