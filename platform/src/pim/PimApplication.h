// The store's application object: logon, then the default folders.
#pragma once

#include "com/ComObject.h"

#include <pimstore.h>

#include <atomic>

namespace platform::pim {

class PimApplication final : public com::ComObject<IPOutlookApp, IID_IPOutlookApp> {
 public:
  HRESULT Logon(LONG window) override;
  HRESULT Logoff() override;
  // E_FAIL before Logon.
  HRESULT GetDefaultFolder(int folder, IFolder** result) override;

 private:
  std::atomic<bool> m_loggedOn{false};
};

}  // namespace platform::pim
