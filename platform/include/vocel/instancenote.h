// A running program's note for its later starts, kept in the device's run
// folder: the text it runs under (for the program: the window class a later
// start looks for), the stamp of the registry key taken before that text
// was read from it, and the process id of the writer. A later start of the
// same install reads the note instead of opening the registry, as long as
// that key's values have not been written since. This is the layer's own
// interface, not the platform's.
#pragma once

#include <windows.h>

#include <vocel/registry.h>

namespace device {

// Writes the note called name (a registry key path, say), replacing one of
// that name; false on a host error or a name over 120 bytes in UTF-8.
bool PublishInstanceNote(const WCHAR* name, const WCHAR* text, const RegistryStamp& readAfter);

// The text of the note called name, when there is one, it is well formed,
// its text fits textChars with its NUL, and the stamp it carries still
// holds. False otherwise, with text "": read the registry.
bool ReadInstanceNote(const WCHAR* name, WCHAR* text, int textChars);

// Removes the note called name only while it is this process's own (its
// process id and its text); a note another process wrote stays.
void WithdrawInstanceNote(const WCHAR* name, const WCHAR* text);

}  // namespace device
