// The device's contacts: a table in <root>/contacts.db that the store's
// objects of pimstore.h read. The layer's own interface, not the
// platform's: the device tool and the tests fill the table through it.
#pragma once

#include <string>
#include <vector>

namespace device {

// As many numbers as a contact has telephone-number properties.
constexpr size_t kContactNumbers = 10;
// The longest text a field holds.
constexpr size_t kMaxContactFieldChars = 4096;

struct Contact {
  std::u16string firstName;
  std::u16string middleName;
  std::u16string lastName;
  std::vector<std::u16string> numbers;  // the telephone-number properties in order; missing ones are empty
};

std::string ContactStorePath();  // <root>/contacts.db

// False with a reason for more numbers than properties, a field over
// kMaxContactFieldChars or a store that cannot be written.
bool AddContact(const Contact& contact, std::string* failure);

// Every contact in the order added; an absent store has none. False with a
// reason when the store cannot be read.
bool ReadContacts(std::vector<Contact>* contacts, std::string* failure);

}  // namespace device
