// Every element kind the program's skins use: the built-in kinds and plain
// stand-ins of the application's "filelist" and "filedir" (boxed elements
// that draw nothing), so that the skin engine is tested apart from the
// file list. For the tests, the skin fuzz target and the skin bench.
#pragma once

#include "skin/SkinAttributes.h"
#include "skin/SkinElement.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SkinElementType.h"

namespace skintest {

inline bool IgnoreFileKindMessage(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// A position list of four numbers is required, as for the real kinds.
template <SkinElementType* (*Type)()>
bool CreatePlainFileKind(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                         SkinElement* parent, SkinElement*, SkinElement** out) {
  *out = nullptr;
  const int* values = nullptr;
  int count = 0;
  if (!FindSkinList(node, nullptr, &values, &count) || count != 4)
    return false;
  *out = NewSkinElement<SkinElement>(Type(), context, container, parent, SkinElementName(node));
  return *out != nullptr;
}

inline SkinElementType* PlainFileListType() {
  static SkinElementType s_type("filelist", &IgnoreFileKindMessage, &CreatePlainFileKind<PlainFileListType>);
  return &s_type;
}

inline SkinElementType* PlainFileDirType() {
  static SkinElementType s_type("filedir", &IgnoreFileKindMessage, &CreatePlainFileKind<PlainFileDirType>);
  return &s_type;
}

inline bool RegisterSkinKinds(SkinElementRegistry* registry) {
  return registry->RegisterBuiltins() && registry->Register(PlainFileListType()) &&
         registry->Register(PlainFileDirType());
}

}  // namespace skintest
