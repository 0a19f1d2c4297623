/*
 * Registers one kind after the other; if the second is refused, the first stays registered.
 */
#include "app/FileElementKinds.h"

#include "app/FileDirElement.h"
#include "app/FileListElement.h"
#include "skin/SkinElementRegistry.h"

bool RegisterFileElementKinds(SkinElementRegistry* registry) {
  return registry->Register(GetFileListElementType()) && registry->Register(GetFileDirElementType());
}
