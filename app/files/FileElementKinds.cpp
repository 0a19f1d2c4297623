/*
 * Registers the file list's type, then the folder label's, stopping when the first one is refused.
 */
#include "app/files/FileElementKinds.h"

#include "app/files/FileDirElement.h"
#include "app/files/FileListElement.h"
#include "skin/SkinElementRegistry.h"

bool RegisterFileElementKinds(SkinElementRegistry* registry) {
  return registry->Register(GetFileListElementType()) && registry->Register(GetFileDirElementType());
}
