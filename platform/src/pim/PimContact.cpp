// A contact's properties as new strings.

#include "pim/PimContact.h"

namespace platform::pim {

// Copies texts into new BSTRs that the caller must free, with a null result reported as
// E_OUTOFMEMORY.
HRESULT PimContact::Give(const std::u16string& value, BSTR* text) {
  if (!text)
    return E_POINTER;
  *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

// A number the contact lacks gives an empty string and S_OK.
HRESULT PimContact::GiveNumber(size_t index, BSTR* text) const {
  static const std::u16string kNone;
  return Give(index < m_contact.numbers.size() ? m_contact.numbers[index] : kNone, text);
}

}  // namespace platform::pim
