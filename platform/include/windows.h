// The platform's main header: everything of the core API. Each area has a
// header of its own under win/.
#pragma once

#include "win/types.h"
#include "win/error.h"
#include "win/text.h"
#include "win/kernel.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/module.h"
#include "win/power.h"
#include "win/service.h"
#include "win/user.h"
#include "win/resource.h"
#include "win/gdi.h"
#include "win/syscolor.h"
#include "win/input.h"
#include "win/icon.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/menu.h"
#include "win/clipboard.h"
#include "win/locale.h"
