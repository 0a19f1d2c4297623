// Every element kind the program's skins use: the built-in kinds and the
// application's "filelist" and "filedir". For the tests, the skin fuzz
// target and the skin bench.
#pragma once

#include "app/FileElementKinds.h"
#include "skin/SkinElementRegistry.h"

namespace skintest {

inline bool RegisterSkinKinds(SkinElementRegistry* registry) {
  return registry->RegisterBuiltins() && RegisterFileElementKinds(registry);
}

}  // namespace skintest
