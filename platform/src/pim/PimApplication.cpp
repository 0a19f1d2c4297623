// The store's application object.

#include "pim/PimApplication.h"

#include "pim/PimFolder.h"
#include "pim/pim_private.h"

#include <new>

namespace platform::pim {

// Hands out the contacts folder only while logged on: Logon and Logoff set one atomic flag, which
// GetDefaultFolder checks. A folder handed out earlier keeps working after Logoff, since it does
// not look at the flag.
HRESULT PimApplication::Logon(LONG) {
  m_loggedOn.store(true);
  return S_OK;
}

HRESULT PimApplication::Logoff() {
  m_loggedOn.store(false);
  return S_OK;
}

HRESULT PimApplication::GetDefaultFolder(int folder, IFolder** result) {
  if (!result)
    return E_POINTER;
  *result = nullptr;
  if (!m_loggedOn.load())
    return E_FAIL;
  if (folder != olFolderContacts)
    return E_INVALIDARG;
  return com::HandOut(new (std::nothrow) PimFolder, IID_IFolder, reinterpret_cast<void**>(result));
}

// Each application object starts logged off, with its own flag.
HRESULT CreateApplication(REFIID riid, void** object) {
  return com::HandOut(new (std::nothrow) PimApplication, riid, object);
}

}  // namespace platform::pim
