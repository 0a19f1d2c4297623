// A service's registration under HKEY_LOCAL_MACHINE "Services" (win/service.h)
// as the service manager reads it, and where its library may come from.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform::service {

struct ServiceRegistration {
  std::u16string name;    // the key's name
  std::u16string dll;     // "Dll" as written
  std::u16string prefix;  // "Prefix"
  DWORD index = 0;
  DWORD context = 0;
  DWORD order = 0;

  std::u16string DeviceName() const;  // <Prefix><Index>:
};

// Reads "Services\<name>". ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no key),
// ERROR_INVALID_PARAMETER (a name that is empty, too long or names a
// subkey), ERROR_INVALID_DATA (no "Dll", or a "Prefix" that is not 1-8
// letters and digits).
DWORD ReadServiceRegistration(const std::u16string& name, ServiceRegistration* registration);

// The names of the keys under "Services", sorted by their "Order" (then by
// name); keys that cannot be read are left out.
std::vector<ServiceRegistration> RegisteredServices();

// The device path of the library a "Dll" value names. A file name is looked
// up in the service host's program folder, then in "\Windows"; a path must
// lie directly in one of them. ERROR_SUCCESS, ERROR_ACCESS_DENIED (outside
// those folders) or ERROR_MOD_NOT_FOUND (no such file).
DWORD ResolveServiceLibrary(const std::u16string& dll, std::u16string* path);

}  // namespace platform::service
