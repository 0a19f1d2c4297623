// The element kinds a skin may use, found by tag keyword without regard to
// case. The registry points at the kind objects; it does not own them.
#pragma once

#include "foundation/PtrArray.h"
#include "skin/SkinComponent.h"
#include "skin/SkinElementType.h"

class SkinElementRegistry : public SkinComponent {
 public:
  explicit SkinElementRegistry(SkinContext* context);
  ~SkinElementRegistry() override;

  // Registers the built-in kinds in their fixed order; false at the first
  // refusal (the kinds before it stay registered).
  virtual bool RegisterBuiltins();
  // False for a null kind, one without name or handler, or a name already
  // registered in any case; and when the list cannot grow.
  virtual bool Register(SkinElementType* type);
  // The first kind whose name equals tag without regard to case.
  virtual bool Find(const char* tag, SkinElementType** out);

  int Count() const { return m_types.count; }

 private:
  PtrArray m_types;
};

// The getters of the built-in kinds, in registration order, ending with
// null. Each kind's own file defines its getter.
typedef SkinElementType* (*SkinElementTypeGetter)();
extern const SkinElementTypeGetter kBuiltinSkinKinds[];
