// The built-in element kinds in registration order: button, panel, text,
// level, slider, sprite, time, frame. Each kind's getter joins this table
// when its kind is written.
#include "skin/SkinElementRegistry.h"

const SkinElementTypeGetter kBuiltinSkinKinds[] = {
    nullptr,
};
