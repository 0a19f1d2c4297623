// One window of the class "SkinContainerClass": the first frame of a skin
// as a child of the main window, further frames as pop-ups. Its window
// procedure hands every message to the owner (the frame).
#pragma once

#include "skin/SkinMessageSink.h"

class SkinWindow {
 public:
  SkinWindow() : hwnd(nullptr), owner(nullptr) {}
  // Destroys the window when it exists.
  virtual ~SkinWindow();

  // Registers the class once per process, then creates the window with this
  // object as its creation parameter; the handle or null.
  virtual HWND Create(DWORD style, int x, int y, int width, int height, HWND parent, UINT id);
  // Docks the window as a visible child of parent, or undocks it (null) as a
  // hidden pop-up.
  virtual void SetParent(HWND parent);

  HWND Handle() const { return hwnd; }

  HWND hwnd;
  SkinMessageSink* owner;  // not owned; set by the builder after creation

  SkinWindow(const SkinWindow&) = delete;
  SkinWindow& operator=(const SkinWindow&) = delete;
};

// The window class of skin windows.
extern const WCHAR kSkinContainerClass[];
