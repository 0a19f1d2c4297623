/*
 * Turns layout units into pixels through one shared set of fractions, which Init fills on the
 * first ScaleX or ScaleY call if nobody ran it before.
 */
#include "foundation/LayoutScale.h"

namespace {

constexpr int kSmallScreenNum = 220;
constexpr int kSmallScreenDen = 300;

// Built before the program's entry point, destroyed at exit.
LayoutScale g_layoutScale;

}  // namespace

LayoutScale& LayoutScale::Instance() {
  return g_layoutScale;
}

void LayoutScale::Init() {
  LayoutScale& scale = Instance();
  if (IsScreen176x220()) {
    scale.m_xNum = scale.m_yNum = kSmallScreenNum;
    scale.m_xDen = scale.m_yDen = kSmallScreenDen;
  } else {
    scale.m_xNum = scale.m_yNum = GetSystemMetrics(SM_CXBORDER);
    scale.m_xDen = scale.m_yDen = 1;
  }
}

int LayoutScale::ScaleX(int value) {
  LayoutScale& scale = Instance();
  if (scale.m_xNum == -1)
    Init();
  // Multiplying first keeps the fraction from truncating to zero: on the small screen 30 units
  // give 30 * 220 / 300 = 22 pixels.
  return value * scale.m_xNum / scale.m_xDen;
}

int LayoutScale::ScaleY(int value) {
  LayoutScale& scale = Instance();
  if (scale.m_yNum == -1)
    Init();
  return value * scale.m_yNum / scale.m_yDen;
}

BOOL IsScreen176x220() {
  return GetSystemMetrics(SM_CXSCREEN) == 176 && GetSystemMetrics(SM_CYSCREEN) == 220;
}
