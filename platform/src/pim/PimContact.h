// One contact of the store, as it was when its collection was read.
#pragma once

#include "com/ComObject.h"

#include <pimstore.h>
#include <vocel/contacts.h>

namespace platform::pim {

// Presents one contact through read-only properties, each answering with a new string. The name
// properties go straight to Give; the telephone properties go through GiveNumber, which picks a
// number by position and then calls Give.
class PimContact final : public com::ComObject<IContact, IID_IContact> {
 public:
  // The contact is copied, so this object stays valid after the collection it came from is gone.
  explicit PimContact(const device::Contact& contact) : m_contact(contact) {}

  HRESULT get_FirstName(BSTR* text) override { return Give(m_contact.firstName, text); }
  HRESULT get_MiddleName(BSTR* text) override { return Give(m_contact.middleName, text); }
  HRESULT get_LastName(BSTR* text) override { return Give(m_contact.lastName, text); }
  // The indexes are positions in numbers and so match the columns n1 to n10: the pager number is
  // index 7, stored in n8. Changing one would show stored numbers under another property.
  HRESULT get_MobileTelephoneNumber(BSTR* text) override { return GiveNumber(0, text); }
  HRESULT get_HomeTelephoneNumber(BSTR* text) override { return GiveNumber(1, text); }
  HRESULT get_Home2TelephoneNumber(BSTR* text) override { return GiveNumber(2, text); }
  HRESULT get_BusinessTelephoneNumber(BSTR* text) override { return GiveNumber(3, text); }
  HRESULT get_Business2TelephoneNumber(BSTR* text) override { return GiveNumber(4, text); }
  HRESULT get_CarTelephoneNumber(BSTR* text) override { return GiveNumber(5, text); }
  HRESULT get_RadioTelephoneNumber(BSTR* text) override { return GiveNumber(6, text); }
  HRESULT get_PagerNumber(BSTR* text) override { return GiveNumber(7, text); }
  HRESULT get_AssistantTelephoneNumber(BSTR* text) override { return GiveNumber(8, text); }
  HRESULT get_CompanyTelephoneNumber(BSTR* text) override { return GiveNumber(9, text); }

 private:
  static HRESULT Give(const std::u16string& value, BSTR* text);
  HRESULT GiveNumber(size_t index, BSTR* text) const;

  const device::Contact m_contact;
};

}  // namespace platform::pim
