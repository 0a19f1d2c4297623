// What a canvas layer belongs to (a skin element). The canvas finds layers
// by their owner and, while it paints, has the owner of each visible layer
// draw the part it repaints.
#pragma once

#include <windows.h>

class CanvasLayerOwner {
 public:
  virtual ~CanvasLayerOwner() {}
  // Draws part (the layer's own coordinates, inclusive) through the
  // canvas's drawing calls; the canvas has clipped its DC to that part.
  virtual void DrawLayer(const RECT* part) = 0;
};
