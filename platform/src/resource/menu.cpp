// Menus of a module, built by LoadMenuIndirectW.

#include "resource/resource_private.h"

// ------------------------------------------------------------ LoadMenuW
HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
  const unsigned char* data = nullptr;
  DWORD size = 0;
  if (!platform::FindModuleResource(module, RT_MENU, name, &data, &size))
    return nullptr;
  // The template lies in the module's resources: LoadMenuIndirectW reads it
  // within them only.
  return LoadMenuIndirectW(data);
}
