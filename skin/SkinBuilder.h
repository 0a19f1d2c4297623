// Turns a skin file into frames full of elements: one frame for the file's
// root (a child of the given window) and one hidden pop-up frame per
// "frame" node. The builder owns the frame lists it made.
#pragma once

#include "foundation/PtrArray.h"
#include "skin/SkinComponent.h"

#include <windows.h>

class SkinDocument;
class SkinElement;
class SkinFrame;
class SkinFrameList;
class SkinListener;
class SkinNode;

class SkinBuilder : public SkinComponent {
 public:
  explicit SkinBuilder(SkinContext* context);
  // Destroys every frame list still held.
  ~SkinBuilder() override;

  // Builds the skin file at path under parent. Elements that exist by name
  // in previous take over its elements' state (and listeners); without
  // previous the top-level elements report to listener. Null when anything
  // fails (nothing of the build remains; the reason is on the error stack
  // unless the file did not parse): an unknown tag, an element that cannot
  // be made, a window, a frame larger than the screen, or a skin none of
  // whose pictures could be loaded.
  virtual SkinFrameList* Build(const WCHAR* path, HWND parent, SkinListener* listener, SkinFrameList* previous);
  // Removes a list from the builder and destroys it.
  virtual void Release(SkinFrameList* list);

  // Builds node's element (none for the root and "info") and its children
  // into frame; false at the first failure.
  [[nodiscard]] bool BuildElements(SkinDocument* document, SkinNode* node, SkinFrame* frame, SkinFrameList* previous,
                                   SkinElement* parent);

  SkinBuilder(const SkinBuilder&) = delete;
  SkinBuilder& operator=(const SkinBuilder&) = delete;

 private:
  SkinFrameList* BuildList(SkinDocument* document, const WCHAR* path, HWND parent, SkinFrameList* previous);
  bool BuildFrame(SkinDocument* document, SkinNode* node, SkinFrameList* list, HWND parent, SkinFrameList* previous);

  PtrArray m_lists;
  SkinListener* m_defaultListener;
};
