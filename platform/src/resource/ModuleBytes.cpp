#include "resource/ModuleBytes.h"

#include <dlfcn.h>

namespace platform {

// FIXME: answers only the program's own blob until the module table lands.
bool ModuleBlobBytes(HMODULE module, const unsigned char** data, size_t* size) {
  if (module)
    return false;
  const void* blob = dlsym(RTLD_DEFAULT, "VocelResources");
  const void* length = dlsym(RTLD_DEFAULT, "VocelResourcesSize");
  if (!blob || !length)
    return false;
  *data = static_cast<const unsigned char*>(blob);
  *size = *static_cast<const size_t*>(length);
  return true;
}

}  // namespace platform
