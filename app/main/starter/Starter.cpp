// Vocel.exe, the program's starter. A second start hands its command line to
// the running instance without loading the program (its platform library,
// its settings): it reads the instance's note, finds the window the note
// names and sends the line, as the program's own start does first. When it
// cannot (no note, a stale one, no window answering, the device switched
// off, any doubt) it runs the program, kept beside it as "Vocel.exe.main",
// as this very process with the same arguments and environment: whoever
// waits on the start sees one process and the program's exit code.

#include <windows.h>

#include <vocel/device.h>
#include <vocel/devicepower.h>
#include <vocel/instancenote.h>

#include "app/system/ProgramKey.h"
#include "ipc/RemoteWindows.h"
#include "ipc/SocketIo.h"
#include "ipc/WireExchange.h"
#include "module/ProgramLocation.h"
#include "process/CommandLine.h"
#include "text/Utf.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace {

using platform::ipc::Exchange;
using platform::ipc::NewWireRequest;
using platform::ipc::WireKind;
using platform::ipc::WireReply;
using platform::ipc::WireRequest;

// The command line as the program takes it; the variable that carries it
// stays for the program.
std::u16string CommandLineOfStart(int argc, char** argv) {
  if (const char* handed = std::getenv(platform::kCommandLineVariable))
    return platform::FromUtf8(handed);
  return argc > 1 ? platform::JoinArguments(argc - 1, argv + 1) : std::u16string();
}

// The program's key, built from its device path as the application builds
// it; empty when the application would have none.
std::u16string ProgramKeyPath() {
  const std::u16string path = platform::ProgramDevicePath();
  const size_t fileName = path.rfind(u'\\');
  if (path.size() >= MAX_PATH || fileName == std::u16string::npos)
    return std::u16string();
  const std::u16string folder = path.substr(0, fileName);
  const size_t folderName = folder.rfind(u'\\');
  const std::u16string name = folderName == std::u16string::npos ? folder : folder.substr(folderName + 1);
  const std::u16string key = std::u16string(kProgramKeyRoot) + u"\\" + name;
  if (key.size() >= MAX_PATH || folder.size() + 1 + std::char_traits<char16_t>::length(kProgramBookmarksFile) >= MAX_PATH)
    return std::u16string();
  return key;
}

// The top-level window of class appId in another process of the device, as
// FindWindowW finds one there; the connection to its process is kept for
// the hand-over that follows.
bool FindInstanceWindow(const std::u16string& appId, uint64_t* window, std::string* peer) {
  WireRequest request = NewWireRequest(WireKind::Find, 0);
  const char* bytes = reinterpret_cast<const char*>(appId.data());
  const std::vector<char> payload(bytes, bytes + appId.size() * sizeof(char16_t));
  request.classLength = static_cast<uint32_t>(appId.size());
  request.payloadBytes = static_cast<uint32_t>(payload.size());
  *window = platform::ipc::FindPeerWindow(request, payload, true, peer);
  return *window != 0;
}

// The line as WM_COPYDATA (dwData 0, the text with its NUL), answered once
// the instance has run it; without a line, the window (and an open dialog
// of it) comes forward. Sent once, whatever the answer.
void HandOver(uint64_t window, const std::string& peer, const std::u16string& commandLine) {
  WireReply reply;
  if (commandLine.empty()) {
    Exchange(peer, NewWireRequest(WireKind::Foreground, window | 1), {}, &reply, platform::ipc::kQuickTimeoutMs);
    return;
  }
  WireRequest request = NewWireRequest(WireKind::Send, window);
  request.message = WM_COPYDATA;
  request.timeoutMs = platform::ipc::kRemoteSendTimeoutMs;
  const char* bytes = reinterpret_cast<const char*>(commandLine.c_str());
  const std::vector<char> payload(bytes, bytes + (commandLine.size() + 1) * sizeof(char16_t));
  request.payloadBytes = static_cast<uint32_t>(payload.size());
  Exchange(peer, request, payload, &reply, platform::ipc::kRemoteSendTimeoutMs);
}

// True once the line went to the instance the note names.
bool HandedOverWithPublishedAppId(const std::u16string& commandLine) {
  // A start with a line switches the device on: one that is off goes the
  // program's way, which does that.
  if (!commandLine.empty() && device::CurrentPowerState() != device::PowerState::On)
    return false;
  if ((commandLine.size() + 1) * sizeof(char16_t) > platform::ipc::kMaxPayloadBytes)
    return false;
  const std::u16string keyPath = ProgramKeyPath();
  WCHAR appId[kAppIdChars];
  uint64_t window = 0;
  std::string peer;
  if (keyPath.empty() || !device::ReadInstanceNote(keyPath.c_str(), appId, kAppIdChars) ||
      !FindInstanceWindow(appId, &window, &peer))
    return false;
  HandOver(window, peer, commandLine);
  return true;
}

int RunProgram(char** argv) {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    const std::string program = std::string(self, static_cast<size_t>(length)) + platform::kStartedProgramSuffix;
    execve(program.c_str(), argv, environ);
    std::fprintf(stderr, "%s: cannot run %s: %s\n", program_invocation_short_name, program.c_str(),
                 std::strerror(errno));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing of a device root that another user could have changed is read
  // or run.
  if (!device::AcceptRootOrSay(program_invocation_short_name))
    return 1;
  if (HandedOverWithPublishedAppId(CommandLineOfStart(argc, argv)))
    return 0;
  return RunProgram(argv);
}
