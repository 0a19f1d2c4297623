// Reading many values of one registry key at once. This is the layer's own
// interface, not the platform's: a program that reads a whole key at
// start-up (its settings) calls it after opening the key, where the platform
// would answer each value on its own.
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

}  // namespace device
