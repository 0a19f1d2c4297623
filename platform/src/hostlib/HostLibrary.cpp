#include "hostlib/HostLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace platform {
namespace hostlib {

static_assert(sizeof(void*) == sizeof(void (*)()), "dlsym answers function addresses as void*");

bool Resolve(const char* library, const char* const* names, size_t count, void* table, std::string* failure) {
  // Local: the layer's tables are the only way in, so two libraries with
  // clashing names cannot capture each other's calls.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    *failure = std::string("cannot load ") + library + (reason ? std::string(": ") + reason : std::string());
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    void* address = dlsym(handle, names[i]);
    if (!address) {
      *failure = std::string(library) + " has no " + names[i];
      memset(table, 0, count * sizeof address);
      dlclose(handle);
      return false;
    }
    memcpy(static_cast<char*>(table) + i * sizeof address, &address, sizeof address);
  }
  return true;
}

}  // namespace hostlib
}  // namespace platform
