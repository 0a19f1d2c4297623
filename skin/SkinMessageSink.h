// What a skin window hands its messages to (the frame).
#pragma once

#include <windows.h>

class SkinMessageSink {
 public:
  virtual ~SkinMessageSink() {}
  // True when handled; *result is the window procedure's answer then.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
};
