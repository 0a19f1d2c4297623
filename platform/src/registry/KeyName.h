// Names of registry keys and values: case folding and key paths.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Longest name of one key (a path component), in characters.
constexpr size_t kMaxKeyNameLength = 255;
// Longest value name, in characters.
constexpr size_t kMaxValueNameLength = 16383;

// The components of a key path, in the case the caller wrote them.
typedef std::vector<std::u16string> KeyPath;

// Splits "a\b\c" into its components. A leading or trailing "\" and empty
// components ("a\\b") are ignored; null or "" gives no components.
KeyPath SplitKeyPath(const WCHAR* path);

// The form under which names are compared. The mapping is stored in the
// registry database (as each name's folded form), so changing it needs a new
// database version that folds every stored name again.
std::u16string FoldName(const std::u16string& name);

}  // namespace platform
