// The contacts folder's items, read once when the collection is made.
#pragma once

#include "com/ComObject.h"

#include <pimstore.h>
#include <vocel/contacts.h>

#include <vector>

namespace platform::pim {

class PimItems final : public com::ComObject<IPOutlookItemCollection, IID_IPOutlookItemCollection> {
 public:
  explicit PimItems(std::vector<device::Contact>&& contacts) : m_contacts(std::move(contacts)) {}

  HRESULT get_Count(int* count) override;
  HRESULT Item(int index, IDispatch** item) override;

 private:
  const std::vector<device::Contact> m_contacts;
};

}  // namespace platform::pim
