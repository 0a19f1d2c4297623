// One module of the process.

#include "module/LoadedModule.h"

#include "file/PathMap.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>

namespace platform {

namespace {

// Numbers modules, unmaps their libraries and looks up the symbols they define themselves. The
// counter starts at 1 and is atomic, so modules made on different threads get different numbers.
// Destroying a module does not unload its library: Unmap has to be called first.
uint64_t NextMapping() {
  static std::atomic<uint64_t> s_next{1};
  return s_next++;
}

}  // namespace

LoadedModule::LoadedModule(ModuleKind kind, const std::u16string& devicePath, const std::string& hostPath,
                           void* library, std::vector<unsigned char>&& bytes)
    : m_kind(kind),
      m_devicePath(devicePath),
      m_hostPath(hostPath),
      m_library(library),
      m_bytes(std::move(bytes)),
      m_mapping(NextMapping()) {}

LoadedModule::LoadedModule(const std::u16string& devicePath, const std::string& hostPath, void* library, HostFd&& file)
    : m_kind(ModuleKind::Code), m_devicePath(devicePath), m_hostPath(hostPath), m_library(library),
      m_file(std::move(file)), m_mapping(NextMapping()) {}

void LoadedModule::Unmap() {
  if (!m_library)
    return;
  dlclose(m_library);
  if (!m_file.IsOpen())
    return;
  const std::string name = DescriptorPath(m_file.Get());
  // RTLD_NOLOAD only asks whether the loader still lists the library. A hit adds a reference,
  // which the dlclose below gives back.
  if (void* kept = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(kept);
    // Never closed: the number keeps naming this library's file.
    (void)m_file.Release();
  }
}

void* LoadedModule::FindOwnSymbol(const char* name) const {
  if (!m_library || !name)
    return nullptr;
  void* address = dlsym(m_library, name);
  if (!address)
    return nullptr;
  link_map* own = nullptr;
  link_map* defining = nullptr;
  Dl_info info;
  if (dlinfo(m_library, RTLD_DI_LINKMAP, &own) != 0 ||
      !dladdr1(address, &info, reinterpret_cast<void**>(&defining), RTLD_DL_LINKMAP))
    return nullptr;
  // dlsym also searches dependencies; a C library function found that way has another link map and
  // is turned down.
  return defining == own ? address : nullptr;
}

}  // namespace platform
