// The contacts folder.
#pragma once

#include "com/ComObject.h"

#include <pimstore.h>

namespace platform::pim {

class PimFolder final : public com::ComObject<IFolder, IID_IFolder> {
 public:
  // E_FAIL when the contacts table cannot be read.
  HRESULT get_Items(IPOutlookItemCollection** items) override;
};

}  // namespace platform::pim
