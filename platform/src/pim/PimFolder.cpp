// The folder's items: the contacts table as it is now.

#include "pim/PimFolder.h"

#include "pim/PimItems.h"

#include <new>

namespace platform::pim {

HRESULT PimFolder::get_Items(IPOutlookItemCollection** items) {
  if (!items)
    return E_POINTER;
  *items = nullptr;
  std::vector<device::Contact> contacts;
  std::string failure;
  if (!device::ReadContacts(&contacts, &failure))
    return E_FAIL;
  PimItems* collection = new (std::nothrow) PimItems(std::move(contacts));
  return com::HandOut(collection, IID_IPOutlookItemCollection, reinterpret_cast<void**>(items));
}

}  // namespace platform::pim
