// Reading and writing many values of one registry key at once. This is the
// layer's own interface, not the platform's: a program that reads or saves
// a whole key (its settings) calls it after opening the key, where the
// platform would answer or write each value on its own.
#pragma once

#include <windows.h>

namespace device {

// Reads every value of an open key (not a predefined root) in one
// transaction of the registry. Until the handle is closed, RegQueryValueExW
// through it answers from that reading: one consistent view of the key,
// without a transaction per value; values written meanwhile by others are
// not seen. A write through the handle (RegSetValueExW, RegDeleteValueW)
// ends the reading. Answers ERROR_SUCCESS or the registry's error, after
// which the handle reads value by value as before.
LONG ReadKeyValuesAtOnce(HKEY key);

// One value for WriteKeyValuesAtOnce, as RegSetValueExW takes it: name (null
// for the key's default value), type and bytes.
struct KeyValueWrite {
  LPCWSTR name;
  DWORD type;
  const BYTE* data;
  DWORD size;
};

// Writes count values of an open key in one transaction of the registry:
// afterwards, and after a process killed at any moment of it, the key holds
// either all of them or none. Checks every value first
// (ERROR_INVALID_PARAMETER for a name beyond the limit or bytes missing),
// then answers ERROR_SUCCESS or the registry's error, with nothing written.
// Ends the handle's reading, as any write does.
LONG WriteKeyValuesAtOnce(HKEY key, const KeyValueWrite* values, DWORD count);

// The same, and removes the removedCount values named in removed (null for
// the default value) in that transaction; a value the key lacks is passed
// over. A name beyond the limit gives ERROR_INVALID_PARAMETER, with nothing
// written or removed.
LONG ChangeKeyValuesAtOnce(HKEY key, const KeyValueWrite* values, DWORD count, const LPCWSTR* removed,
                           DWORD removedCount);

}  // namespace device

namespace device {

// A count file's identity, size and change time.
struct RegistryCount {
  unsigned long long file = 0;
  unsigned long long size = 0;
  long long changedSeconds = 0;
  long long changedNanoseconds = 0;
};

// Where one key's values stand: which database file, which key, and how
// many write transactions the device's processes committed to that key's
// values, and how many deleted keys, since the device's run folder was made.
// While a stamp holds, nothing changed that key's values through this layer,
// so a value read after the stamp was taken still holds.
struct RegistryStamp {
  unsigned long long databaseDevice = 0;
  unsigned long long database = 0;
  long long key = 0;
  RegistryCount keyWrites;
  RegistryCount deletions;
};

// The stamp of an open key (not a predefined root); take it before reading
// the values it is to vouch for. False on a bad handle or when the counts
// cannot be read (then nothing can be concluded).
bool ReadKeyStamp(HKEY key, RegistryStamp* stamp);
// Whether the key's values are still as they were when stamp was taken.
bool RegistryStampHolds(const RegistryStamp& stamp);
// How many counted writes this process has committed: a process that keeps
// something stamped can tell cheaply when to look again.
unsigned long long RegistryWritesOfThisProcess();

}  // namespace device
