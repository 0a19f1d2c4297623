// How elements reach their frame: its window and canvas, mouse capture,
// timers and the lookup of other elements.
#pragma once

#include <windows.h>

class SkinCanvas;
class SkinElement;
class SkinWindow;

// Relations for SkinContainer::GetRelative.
enum SkinRelation {
  kSkinFirstSibling = 0,
  kSkinLastSibling = 1,
  kSkinNextSibling = 2,
  kSkinPreviousSibling = 3,
  kSkinFirstChild = 5,
};

// AddTimer's interval that joins the frame's shared timer.
const DWORD kSkinSharedTimerInterval = 0xFFFFFFFF;
const UINT_PTR kSkinSharedTimerId = 200;
const UINT_PTR kSkinFirstElementTimerId = 100;

class SkinContainer {
 public:
  SkinContainer() : window(nullptr), canvas(nullptr) {}
  virtual ~SkinContainer() {}

  virtual void SetName(const char* name) = 0;
  virtual const char* GetName() = 0;
  virtual void AddElement(SkinElement* element) = 0;
  virtual void SetCapture(SkinElement* element) = 0;
  virtual void ReleaseCapture() = 0;
  virtual UINT_PTR AddTimer(SkinElement* element, DWORD milliseconds) = 0;
  virtual void RemoveTimer(UINT_PTR id) = 0;
  virtual SkinElement* FindByName(const char* name) = 0;
  virtual SkinElement* GetRelative(SkinElement* element, int relation) = 0;
  virtual void EnableSharedTimer(bool enable) = 0;

  SkinWindow* window;  // the frame's window
  SkinCanvas* canvas;  // the frame's canvas
};
