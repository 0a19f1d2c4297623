// The contact store's objects, for the class table of com/. Nothing above
// platform/ includes this.
#pragma once

#include <objbase.h>

namespace platform::pim {

// A new application object of pimstore.h, asked for riid.
HRESULT CreateApplication(REFIID riid, void** object);

}  // namespace platform::pim
