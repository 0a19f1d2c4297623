// The environment of programs the layer starts.

#include "process/ChildEnvironment.h"

#include "module/ProgramLocation.h"
#include "process/CommandLine.h"
#include "process/InputIdle.h"

#include <vocel/device.h>

#include <cstring>

// Builds the variables for a child from this process's own: entries that describe this process's
// start are dropped, then the device root and the caller's entries are added. TextPointers turns
// such a list into the array that exec calls take.
extern char** environ;

namespace platform {

namespace {

constexpr char kDeviceRootVariable[] = "VOCEL_DEVICE_ROOT";

bool StartsWithVariable(const char* entry, const char* name) {
  size_t length = std::strlen(name);
  // The equals sign rules out longer names: VOCEL_DEVICE_ROOT2=x does not match VOCEL_DEVICE_ROOT.
  return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extraEntries) {
  // A name missing from this list would reach the child with this process's value, possibly beside
  // a newer entry of the same name.
  const char* const handedOver[] = {kCommandLineVariable, kProgramPathVariable, kDeviceRootVariable,
                                    kInputIdleVariable};
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) {
    bool replaced = false;
    for (const char* name : handedOver)
      replaced = replaced || StartsWithVariable(*entry, name);
    if (!replaced)
      entries.push_back(*entry);
  }
  entries.push_back(std::string(kDeviceRootVariable) + "=" + device::Root());
  entries.insert(entries.end(), extraEntries.begin(), extraEntries.end());
  return entries;
}

std::vector<char*> TextPointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  // The pointers lead into the strings themselves, so adding to texts afterwards may leave them
  // dangling.
  for (std::string& text : texts)
    pointers.push_back(&text[0]);
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace platform
