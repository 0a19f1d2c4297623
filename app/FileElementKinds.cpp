#include "app/FileElementKinds.h"

#include "skin/SkinAttributes.h"
#include "skin/SkinElement.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SkinElementType.h"

namespace {

bool IgnoreMessage(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// A position list of four numbers is required, as for every boxed element.
bool CreatePlain(SkinElementType* type, SkinNode* node, SkinContext* context, SkinContainer* container,
                 SkinElement* parent, SkinElement** out) {
  *out = nullptr;
  const int* values = nullptr;
  int count = 0;
  if (!FindSkinList(node, nullptr, &values, &count) || count != 4)
    return false;
  *out = NewSkinElement<SkinElement>(type, context, container, parent, SkinElementName(node));
  return *out != nullptr;
}

SkinElementType* FileListType();
SkinElementType* FileDirType();

bool CreateFileList(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                    SkinElement* parent, SkinElement*, SkinElement** out) {
  return CreatePlain(FileListType(), node, context, container, parent, out);
}

bool CreateFileDir(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container, SkinElement* parent,
                   SkinElement*, SkinElement** out) {
  return CreatePlain(FileDirType(), node, context, container, parent, out);
}

SkinElementType* FileListType() {
  static SkinElementType s_type("filelist", &IgnoreMessage, &CreateFileList);
  return &s_type;
}

SkinElementType* FileDirType() {
  static SkinElementType s_type("filedir", &IgnoreMessage, &CreateFileDir);
  return &s_type;
}

}  // namespace

bool RegisterFileElementKinds(SkinElementRegistry* registry) {
  return registry->Register(FileListType()) && registry->Register(FileDirType());
}
