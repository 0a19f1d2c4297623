// Items by position, from 1.

#include "pim/PimItems.h"

#include "pim/PimContact.h"

#include <climits>
#include <new>

namespace platform::pim {

// Serves a list fixed at construction, by count and by position; each Item call makes a new object
// with its own copy of the contact.
HRESULT PimItems::get_Count(int* count) {
  if (!count)
    return E_POINTER;
  *count = m_contacts.size() > INT_MAX ? INT_MAX : static_cast<int>(m_contacts.size());
  return S_OK;
}

HRESULT PimItems::Item(int index, IDispatch** item) {
  if (!item)
    return E_POINTER;
  *item = nullptr;
  // With three contacts, 1 to 3 are valid and 3 reads element 2. Index 0 must stop here, or the
  // subtraction would wrap.
  if (index < 1 || static_cast<size_t>(index) > m_contacts.size())
    return E_INVALIDARG;
  PimContact* contact = new (std::nothrow) PimContact(m_contacts[static_cast<size_t>(index) - 1]);
  return com::HandOut(contact, IID_IDispatch, reinterpret_cast<void**>(item));
}

}  // namespace platform::pim
