// An element kind: the tag keyword, the message handler of its elements and
// the function that creates an element from a parse-tree node. Each kind has
// one SkinElementType object, made on the first call of its getter.
#pragma once

#include <windows.h>

class SkinContainer;
class SkinContext;
class SkinDocument;
class SkinElement;
class SkinNode;

// The frame's messages for one element; true when handled, with the value
// for the window procedure in *result (preset to 0). Mouse coordinates in
// lParam are the element's own; the draw message (kSkinDrawMessage) carries
// a RECT* in element coordinates with inclusive right and bottom.
typedef bool (*SkinMessageHandler)(SkinElement* element, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The draw message the canvas sends while painting.
const UINT kSkinDrawMessage = 0x0400 + 100;

// Makes an element of the kind from a node; on any failure *out is null and
// the result false.
typedef bool (*SkinElementCreate)(SkinDocument* document, SkinNode* node, SkinContext* context,
                                  SkinContainer* container, SkinElement* parent, SkinElement* previous,
                                  SkinElement** out);

class SkinElementFactory {
 public:
  explicit SkinElementFactory(SkinElementCreate create) : create(create) {}
  virtual ~SkinElementFactory() {}

  SkinElementCreate create;
};

class SkinElementKind {
 public:
  SkinElementKind(const char* typeName, SkinMessageHandler messageHandler)
      : typeName(typeName), messageHandler(messageHandler) {}
  virtual ~SkinElementKind() {}

  const char* typeName;  // the tag keyword, such as "button"
  SkinMessageHandler messageHandler;
};

class SkinElementType : public SkinElementFactory, public SkinElementKind {
 public:
  SkinElementType(const char* typeName, SkinMessageHandler messageHandler, SkinElementCreate create)
      : SkinElementFactory(create), SkinElementKind(typeName, messageHandler) {}
};
