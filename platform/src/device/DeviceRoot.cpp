// Where the emulated device lives on the host.

#include <vocel/cards.h>
#include <vocel/device.h>

#include <mutex>
#include <vector>

#include <cstdlib>
#include <sys/stat.h>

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

void AddRootChangeHook(RootChangeHook hook) {
  RootState& state = State();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.hooks.push_back(hook);
}

}  // namespace device
