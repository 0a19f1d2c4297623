// Stand-ins for the application's two element kinds, "filelist" and
// "filedir", so that the default skins build where the application is not
// linked: the tests, the skin fuzz target and the skin bench. Each makes a
// plain element with the node's name that draws nothing.
#pragma once

#include "skin/SkinAttributes.h"
#include "skin/SkinElement.h"
#include "skin/SkinElementRegistry.h"

#include <new>

namespace skintest {

inline bool StandInHandler(SkinElement*, UINT, WPARAM, LPARAM, LRESULT*) { return false; }

// Like the real kinds: a position list of four numbers is required.
inline bool CreateStandIn(SkinElementKind* kind, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement** out) {
  *out = nullptr;
  const int* values = nullptr;
  int count = 0;
  if (!FindSkinList(node, nullptr, &values, &count) || count != 4)
    return false;
  SkinElement* element = new (std::nothrow) SkinElement(context, container);
  if (!element)
    return false;
  if (!element->Init(kind, parent, SkinElementName(node))) {
    element->Destroy();
    return false;
  }
  *out = element;
  return true;
}

SkinElementType* FileListStandIn();
SkinElementType* FileDirStandIn();

inline bool CreateFileList(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                           SkinElement* parent, SkinElement*, SkinElement** out) {
  return CreateStandIn(FileListStandIn(), node, context, container, parent, out);
}

inline bool CreateFileDir(SkinDocument*, SkinNode* node, SkinContext* context, SkinContainer* container,
                          SkinElement* parent, SkinElement*, SkinElement** out) {
  return CreateStandIn(FileDirStandIn(), node, context, container, parent, out);
}

inline SkinElementType* FileListStandIn() {
  static SkinElementType s_type("filelist", &StandInHandler, &CreateFileList);
  return &s_type;
}

inline SkinElementType* FileDirStandIn() {
  static SkinElementType s_type("filedir", &StandInHandler, &CreateFileDir);
  return &s_type;
}

// The built-in kinds and the stand-ins.
inline bool RegisterSkinKinds(SkinElementRegistry* registry) {
  return registry->RegisterBuiltins() && registry->Register(FileListStandIn()) && registry->Register(FileDirStandIn());
}

}  // namespace skintest
