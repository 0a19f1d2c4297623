// Starting programs: CreateProcessW and GetExitCodeProcess.

#include "file/HostFd.h"
#include "file/NameCompare.h"
#include "file/PathMap.h"
#include "file/PathSeparators.h"
#include "module/ProgramLocation.h"
#include "process/ChildEnvironment.h"
#include "process/CommandLine.h"
#include "process/InputIdle.h"
#include "process/ProcessObject.h"
#include "text/Utf.h"

#include <vocel/device.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char16_t kSystemFolder[] = u"\\Windows";
constexpr char16_t kProgramExtension[] = u".exe";

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool HasExtension(const std::u16string& path) {
  return platform::FileNamePart(path).find(u'.') != std::u16string::npos;
}

// The program a name stands for: a device path, or a name looked up in the
// starting program's folder, then in "\Windows". Its file is opened here,
// through the folders' descriptors, and the program is started from that
// descriptor: what was checked is what runs.
bool LocateProgram(std::u16string name, platform::HostFd* program, std::string* hostPath, std::u16string* devicePath,
                   DWORD* error) {
  if (!HasExtension(name))
    name += kProgramExtension;
  std::vector<std::u16string> candidates;
  if (platform::IsPathSeparator(name[0])) {
    candidates.push_back(name);
  } else {
    candidates.push_back(platform::DeviceFolderOf(platform::ProgramDevicePath()) + u"\\" + name);
    candidates.push_back(std::u16string(kSystemFolder) + u"\\" + name);
  }
  *error = ERROR_FILE_NOT_FOUND;
  for (const std::u16string& candidate : candidates) {
    platform::MappedPath mapped;
    DWORD ignored;
    if (!platform::ResolveDevicePath(candidate.c_str(), platform::LastComponent::Name, &mapped, &ignored) ||
        mapped.kind != platform::EntryKind::File)
      continue;
    program->Reset(platform::OpenMappedFileForReading(mapped, error));
    if (!program->IsOpen())
      return false;
    // The input-idle channel takes its fixed number in the program.
    if (program->Get() == platform::kInputIdleDescriptor)
      program->Reset(fcntl(program->Get(), F_DUPFD_CLOEXEC, platform::kInputIdleDescriptor + 1));
    *hostPath = mapped.hostPath;
    *devicePath = platform::DevicePathFromHost(mapped.hostPath);
    return program->IsOpen();
  }
  return false;
}

enum class ProgramKind { Binary, Script, Refused };

// The host's shells, the only interpreters a script may name: whatever else
// its "#!" line names would run a program of the script's choosing.
constexpr const char* kScriptShells[] = {"/bin/sh", "/bin/bash", "/bin/dash", "/usr/bin/sh", "/usr/bin/bash",
                                         "/usr/bin/dash"};
// The kernel reads no more of a "#!" line than this.
constexpr size_t kScriptLineBytes = 256;

bool IsScriptShell(const std::string& path) {
  for (const char* shell : kScriptShells) {
    if (path == shell)
      return true;
  }
  return false;
}

// What the kernel would make of the program file: a binary of the host's
// own format, a script of one of the host's shells, or anything else
// (another interpreter, a format the host hands to a program of its own),
// which is refused.
ProgramKind ClassifyProgram(int fd) {
  char start[kScriptLineBytes] = {};
  const ssize_t got = pread(fd, start, sizeof start, 0);
  if (got >= 4 && memcmp(start, "\x7f" "ELF", 4) == 0)
    return ProgramKind::Binary;
  if (got < 2 || start[0] != '#' || start[1] != '!')
    return ProgramKind::Refused;
  std::string line(start + 2, static_cast<size_t>(got) - 2);
  const size_t end = line.find('\n');
  if (end == std::string::npos && static_cast<size_t>(got) == sizeof start)
    return ProgramKind::Refused;  // the kernel would read a cut-off name
  line.resize(std::min(end, line.size()));
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos)
    return ProgramKind::Refused;
  const size_t last = std::min(line.find_first_of(" \t", first), line.size());
  return IsScriptShell(line.substr(first, last - first)) ? ProgramKind::Script : ProgramKind::Refused;
}

DWORD ErrorFromSpawn(int result) {
  switch (result) {
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    default:
      return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// The input-idle channel of a program about to start: one end goes to the
// program as kInputIdleDescriptor; this process keeps the other.
class IdlePipe {
 public:
  IdlePipe() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_ends) != 0)
      m_ends[0] = m_ends[1] = -1;
  }
  ~IdlePipe() {
    for (int end : m_ends) {
      if (end >= 0)
        close(end);
    }
  }
  IdlePipe(const IdlePipe&) = delete;
  IdlePipe& operator=(const IdlePipe&) = delete;

  // False when there is no pipe: the program then starts without one.
  bool AddTo(posix_spawn_file_actions_t* actions) const {
    return m_ends[1] >= 0 && posix_spawn_file_actions_adddup2(actions, m_ends[1], platform::kInputIdleDescriptor) == 0;
  }
  // Once the program started: the read end, for the process object.
  int TakeReadEnd() {
    close(m_ends[1]);
    m_ends[1] = -1;
    int end = m_ends[0];
    m_ends[0] = -1;
    return end;
  }

 private:
  int m_ends[2];
};

// Stops a child that this process cannot watch.
void AbandonChild(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

// --- CreateProcessW ------------------------------------------------------------
BOOL CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION lpProcessInformation) {
  std::u16string program;
  std::u16string commandLine;
  if (lpApplicationName && *lpApplicationName) {
    program = lpApplicationName;
    commandLine = lpCommandLine ? lpCommandLine : u"";
  } else if (lpCommandLine) {
    platform::SplitProgramFromCommandLine(lpCommandLine, &program, &commandLine);
  }
  if (program.empty())
    return Fail(ERROR_INVALID_PARAMETER);

  platform::HostFd programFile;
  std::string hostPath;
  std::u16string devicePath;
  DWORD error = ERROR_SUCCESS;
  if (!LocateProgram(program, &programFile, &hostPath, &devicePath, &error))
    return Fail(error);
  // The kernel opens the descriptor's own file (the one checked above); the
  // descriptor itself closes as the program starts, unless it is a script.
  const std::string executable = platform::DescriptorPath(programFile.Get());
  const ProgramKind kind = ClassifyProgram(programFile.Get());
  if (kind == ProgramKind::Refused)
    return Fail(ERROR_BAD_EXE_FORMAT);

  IdlePipe idle;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0)
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // A script's interpreter opens the descriptor's path after the program
  // started, so for it the descriptor stays open (a dup onto itself clears
  // close-on-exec).
  if (kind == ProgramKind::Script && posix_spawn_file_actions_adddup2(&actions, programFile.Get(), programFile.Get()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  std::vector<std::string> extraEntries = {
      std::string(platform::kProgramPathVariable) + "=" + platform::ToUtf8(devicePath),
      std::string(platform::kCommandLineVariable) + "=" + platform::ToUtf8(commandLine)};
  if (idle.AddTo(&actions))
    extraEntries.push_back(std::string(platform::kInputIdleVariable) + "=" +
                           std::to_string(platform::kInputIdleDescriptor));
  std::vector<std::string> environment = platform::ChildEnvironment(extraEntries);
  std::vector<std::string> arguments = platform::SplitCommandLine(commandLine);
  arguments.insert(arguments.begin(), hostPath);  // its name for the host's tools only
  std::vector<char*> environmentPointers = platform::TextPointers(environment);
  std::vector<char*> argumentPointers = platform::TextPointers(arguments);
  pid_t pid;
  int result = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argumentPointers.data(),
                           environmentPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0)
    return Fail(ErrorFromSpawn(result));

  int idleReadEnd = idle.TakeReadEnd();
  platform::ProcessObject* process = new (std::nothrow) platform::ProcessObject(pid, idleReadEnd);
  if (!process && idleReadEnd >= 0)
    close(idleReadEnd);
  if (!process || !process->StartWatcher()) {
    if (process)
      process->Release();
    AbandonChild(pid);
    return Fail(ERROR_NO_SYSTEM_RESOURCES);
  }
  HANDLE processHandle = platform::InsertHandle(process);  // takes over our reference
  if (!lpProcessInformation) {
    CloseHandle(processHandle);
    return TRUE;
  }
  process->AddRef();
  lpProcessInformation->hProcess = processHandle;
  lpProcessInformation->hThread = platform::InsertHandle(process);  // the program's first thread: the same object
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

// --- WaitForInputIdle -----------------------------------------------------------
DWORD WaitForInputIdle(HANDLE hProcess, DWORD dwMilliseconds) {
  platform::ObjectRef<platform::KernelObject> object(
      platform::ReferenceHandle(hProcess, platform::ObjectKind::Process));
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return static_cast<platform::ProcessObject*>(object.get())->WaitUntilIdle(dwMilliseconds) ? 0 : WAIT_TIMEOUT;
}

// --- GetExitCodeProcess --------------------------------------------------------
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode)
    return Fail(ERROR_INVALID_PARAMETER);
  if (hProcess == GetCurrentProcess()) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  platform::ObjectRef<platform::KernelObject> object(
      platform::ReferenceHandle(hProcess, platform::ObjectKind::Process));
  if (!object)
    return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard<std::mutex> guard(platform::WaitCore::Mutex());
  *lpExitCode = static_cast<platform::ProcessObject*>(object.get())->ExitCodeLocked();
  return TRUE;
}
