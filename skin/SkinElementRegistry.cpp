/*
 * Keeps a flat list of element kinds and finds one by scanning it in registration order.
 * Registering runs the same scan first, so no two entries share a name in any case and a look-up
 * has at most one match.
 */
#include "skin/SkinElementRegistry.h"

#include "skin/SkinText.h"

SkinElementRegistry::SkinElementRegistry(SkinContext* context) : SkinComponent(context), m_types(nullptr) {}

SkinElementRegistry::~SkinElementRegistry() {}

bool SkinElementRegistry::RegisterBuiltins() {
  for (const SkinElementTypeGetter* getter = kBuiltinSkinKinds; *getter; ++getter) {
    if (!Register((*getter)()))
      return false;
  }
  return true;
}

bool SkinElementRegistry::Register(SkinElementType* type) {
  if (!type || !type->typeName || !type->messageHandler)
    return false;
  SkinElementType* existing = nullptr;
  // The kind found is not used; existing is there because Find refuses a null out.
  if (Find(type->typeName, &existing))
    return false;
  return m_types.Append(type);
}

bool SkinElementRegistry::Find(const char* tag, SkinElementType** out) {
  if (!tag || !out)
    return false;
  for (int i = 0; i < m_types.count; ++i) {
    SkinElementType* type = static_cast<SkinElementType*>(m_types.items[i]);
    if (SkinCompareNoCase(type->typeName, tag) == 0) {
      *out = type;
      return true;
    }
  }
  return false;
}
