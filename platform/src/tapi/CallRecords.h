// What this process has heard of each call, so that lineGetCallInfo can
// answer for it: the last notice of each recent call.
#pragma once

#include "tapi/tapi_private.h"

#include <tapi.h>

namespace platform::tapi {

// Keeps the notice (replacing an older one of the same call).
void RememberCall(const CallNotice& notice, HLINE line);

// Fills info by the size protocol of tapi.h; a LINEERR_ code.
LONG DescribeCall(HCALL call, LINECALLINFO* info);

}  // namespace platform::tapi
