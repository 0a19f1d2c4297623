/*
 * Forwards the blob lookup to the module table and returns its result unchanged.
 */
#include "resource/ModuleBytes.h"

#include "module/ModuleTable.h"

namespace platform {

bool ModuleBlobBytes(HMODULE module, const unsigned char** data, size_t* size, uint64_t* mapping) {
  return ModuleResourceBytes(module, data, size, mapping);
}

}  // namespace platform
