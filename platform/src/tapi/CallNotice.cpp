// Call notices: from the switch to the sockets of the open lines.

#include "tapi/tapi_private.h"

#include "ipc/RunFiles.h"
#include "ipc/SocketIo.h"

#include <vocel/device.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::tapi {

namespace {

// Sends a call notice as one datagram to each line socket in the phone run folder, and checks
// notices on arrival. BroadcastNotice walks the folder and removes sockets that SendTo finds
// without a listener. Sender and IsValidNotice compute the length by the same formula, so the two
// must change together.
constexpr char kSocketSuffix[] = ".sock";
constexpr int kSendTimeoutMs = 2000;  // a line whose process hangs must not stop the switch

bool HasSocketSuffix(const char* name) {
  size_t length = std::strlen(name);
  size_t suffix = sizeof kSocketSuffix - 1;
  // The name must be longer than the suffix: ".sock" alone is refused, and the subtraction stays
  // inside the string.
  return length > suffix && std::strcmp(name + length - suffix, kSocketSuffix) == 0;
}

// False when nobody listens there any more.
bool SendTo(int socket, const std::string& path, const CallNotice& notice) {
  sockaddr_un address;
  if (!ipc::SocketAddressOf(path, &address))
    return true;  // cannot be one of ours: leave it
  // Only the used part of the number travels, without a terminator: 5 characters add 10 bytes to
  // the fixed part.
  size_t bytes = offsetof(CallNotice, number) + notice.numberChars * sizeof(char16_t);
  ssize_t sent;
  do {
    sent = sendto(socket, &notice, bytes, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (sent < 0 && errno == EINTR);
  // Just these two errors show that the listener is gone. After a timeout the line counts as alive
  // and keeps its socket.
  return !(sent < 0 && (errno == ECONNREFUSED || errno == ENOENT));
}

}  // namespace

bool IsValidNotice(const CallNotice& notice, size_t bytes) {
  // The length comes first, as a shorter datagram leaves the other fields unfilled.
  if (bytes < offsetof(CallNotice, number) || notice.magic != kCallNoticeMagic || notice.callId == 0)
    return false;
  // The limit is tested before the count is used, so the length sum cannot overflow and the number
  // stays within its array.
  return notice.numberChars <= device::kMaxPhoneNumberChars &&
         bytes == offsetof(CallNotice, number) + notice.numberChars * sizeof(char16_t);
}

std::string PhoneFolder() {
  return device::Root() + "/" + kPhoneFolderName;
}

bool LineSocketFolder(std::string* folder) {
  return ipc::EnsureRunSubfolder("phone", folder);
}

void BroadcastNotice(const CallNotice& notice) {
  std::string folder;
  if (!LineSocketFolder(&folder))
    return;
  DIR* entries = opendir(folder.c_str());
  if (!entries)
    return;
  int sender = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (sender >= 0) {
    ipc::SetTimeouts(sender, kSendTimeoutMs);
    while (dirent* entry = readdir(entries)) {
      if (!HasSocketSuffix(entry->d_name))
        continue;
      std::string path = folder + "/" + entry->d_name;
      if (!SendTo(sender, path, notice))
        unlink(path.c_str());
    }
    close(sender);
  }
  closedir(entries);
}

}  // namespace platform::tapi
