// Where the emulated device lives on the host.

#include <vocel/cards.h>
#include <vocel/device.h>

#include <mutex>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace device {

namespace {

struct RootState {
  std::mutex mutex;
  std::string root;
  std::vector<RootChangeHook> hooks;
};

RootState& State() {
  static RootState* state = new RootState;
  return *state;
}

std::string DefaultRoot() {
  if (const char* root = std::getenv("VOCEL_DEVICE_ROOT"); root && *root)
    return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return std::string(data) + "/vocel/device";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "/tmp") + "/.local/share/vocel/device";
}

bool MakeFolder(const std::string& path) {
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (!MakeFolder(path.substr(0, slash)))
      return false;
  }
  return MakeFolder(path);
}

}  // namespace

std::string Root() {
  RootState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  if (state.root.empty())
    state.root = DefaultRoot();
  return state.root;
}

void SetRoot(const std::string& hostPath) {
  RootState& state = State();
  std::vector<RootChangeHook> hooks;
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    hooks = state.hooks;
  }
  for (RootChangeHook hook : hooks)
    hook();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.root = hostPath;
}

std::string FileSystemRoot() {
  return Root() + "/fs";
}

std::string RegistryPath() {
  return Root() + "/registry.db";
}

std::string RunFolder() {
  return Root() + "/run";
}

// The cards of the device: as VOCEL_CARDS lists them when it is set;
// otherwise a device that never had cards gets "Storage Card", and one that
// had keeps the cards it has (a card removed stays removed).
bool EnsureCards() {
  std::string error;
  if (const char* setting = std::getenv("VOCEL_CARDS"))
    return ApplyCardSetting(setting, &error);
  struct stat info;
  if (stat((Root() + "/cards").c_str(), &info) == 0)
    return true;
  return InsertCard(u"Storage Card", 0, &error);
}

bool EnsureLayout() {
  const std::string fs = FileSystemRoot();
  return MakeFolders(fs + "/My Documents") && MakeFolders(fs + "/Windows/StartUp") &&
         MakeFolders(fs + "/Program Files") && MakeFolders(RunFolder()) && EnsureCards();
}

namespace {

constexpr char kRootVariable[] = "VOCEL_DEVICE_ROOT";

// The folders whose owner and mode decide what runs on the device: the
// root, its file system and run folders, and the device folders that code
// is loaded and started from.
const char* const kGuardedFolders[] = {"", "/fs", "/run", "/fs/Windows", "/fs/Windows/StartUp", "/fs/Program Files",
                                       "/fs/Program Files/Vocel"};

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Empty when the folder is fine (or missing); else what is wrong and the fix.
// owner: the effective user, asked once for all folders.
std::string FolderProblem(const std::string& path, uid_t owner) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0)
    return errno == ENOENT ? std::string() : "cannot look at the device root's folder " + path + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode))
    return "the device root's folder " + path + " is a link; remove it and let the device make the folder, " +
           "or use a device root of your own (" + kRootVariable + ")";
  if (!S_ISDIR(info.st_mode))
    return path + " in the device root is not a folder; remove it, or use a device root of your own (" +
           kRootVariable + ")";
  if (info.st_uid != owner)
    return "the device root's folder " + path + " belongs to another user (uid " + std::to_string(info.st_uid) +
           "); use a device root of your own (" + kRootVariable + ")";
  if (info.st_mode & (S_IWGRP | S_IWOTH))
    return "the device root's folder " + path + " is writable by others (mode " + ModeText(info.st_mode) +
           "); make it yours alone: chmod go-w '" + path + "'";
  return std::string();
}

// The folder of the running program when it lies in the root's file system.
std::string ProgramFolderInRoot(const std::string& fileSystem) {
  char executable[4096];
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  if (length <= 0)
    return std::string();
  std::string path(executable, static_cast<size_t>(length));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.compare(0, fileSystem.size() + 1, fileSystem + "/") != 0)
    return std::string();
  return path.substr(0, slash);
}

// A root given as a link becomes its target, once.
bool ResolveRootLink(std::string* problem, std::string* notice) {
  const std::string root = Root();
  struct stat info;
  if (lstat(root.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
    return true;
  char* resolved = realpath(root.c_str(), nullptr);
  if (!resolved) {
    *problem = "the device root " + root + " is a link that leads nowhere (" + std::strerror(errno) + ")";
    return false;
  }
  const std::string target = resolved;
  free(resolved);
  SetRoot(target);
  setenv(kRootVariable, target.c_str(), 1);
  *notice = "the device root " + root + " is a link; " + target + " is used";
  return true;
}

}  // namespace

bool AcceptRoot(std::string* problem, std::string* notice) {
  problem->clear();
  notice->clear();
  if (!ResolveRootLink(problem, notice))
    return false;
  const std::string root = Root();
  std::vector<std::string> folders;
  for (const char* folder : kGuardedFolders)
    folders.push_back(root + folder);
  const std::string programFolder = ProgramFolderInRoot(FileSystemRoot());
  if (!programFolder.empty() && std::find(folders.begin(), folders.end(), programFolder) == folders.end())
    folders.push_back(programFolder);
  const uid_t owner = geteuid();
  for (const std::string& folder : folders) {
    *problem = FolderProblem(folder, owner);
    if (!problem->empty())
      return false;
  }
  return true;
}

bool AcceptRootOrSay(const char* program) {
  std::string problem;
  std::string notice;
  const bool accepted = AcceptRoot(&problem, &notice);
  if (!notice.empty())
    std::fprintf(stderr, "%s: %s\n", program, notice.c_str());
  if (!accepted)
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
  return accepted;
}

void AddRootChangeHook(RootChangeHook hook) {
  RootState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.hooks.push_back(hook);
}

}  // namespace device
