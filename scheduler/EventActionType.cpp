/*
 * Builds and destroys action type descriptors in two ownership modes. One constructor borrows its
 * caller's texts and the copy constructor duplicates them; the flag each sets tells the destructor
 * whether there is anything to free.
 */
#include "scheduler/EventActionType.h"

#include <cstdlib>

EventActionType::EventActionType(DWORD typeId, const WCHAR* displayName, const WCHAR* description, BOOL hasLength,
                                 BOOL hasProperties, EventActionFactory create)
    : ownsStrings(0),
      typeId(typeId),
      displayName(displayName),
      description(description),
      hasLength(hasLength ? 1 : 0),
      hasProperties(hasProperties ? 1 : 0),
      create(create) {
}

EventActionType::EventActionType(const EventActionType& other)
    : ownsStrings(1),
      typeId(other.typeId),
      displayName(other.displayName ? _wcsdup(other.displayName) : nullptr),
      description(other.description ? _wcsdup(other.description) : nullptr),
      hasLength(other.hasLength),
      hasProperties(other.hasProperties),
      create(other.create) {
}

EventActionType::~EventActionType() {
  // Borrowed texts may be static arrays, which must never reach free. A copy's null text is
  // harmless there.
  if (!ownsStrings)
    return;
  free(const_cast<WCHAR*>(displayName));
  free(const_cast<WCHAR*>(description));
}
