// The built-in element kinds in registration order: button, panel, text,
// level, slider, sprite, time, frame.
#include "skin/ButtonElement.h"
#include "skin/FrameElement.h"
#include "skin/LevelElement.h"
#include "skin/PanelElement.h"
#include "skin/SkinElementRegistry.h"
#include "skin/SliderElement.h"
#include "skin/SpriteElement.h"
#include "skin/TextElement.h"
#include "skin/TimeElement.h"

const SkinElementTypeGetter kBuiltinSkinKinds[] = {
    &GetButtonElementType, &GetPanelElementType,  &GetTextElementType, &GetLevelElementType,
    &GetSliderElementType, &GetSpriteElementType, &GetTimeElementType, &GetFrameElementType,
    nullptr,
};
