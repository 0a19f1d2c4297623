// Comparing the device's file names: without regard to case, with a fixed
// folding table (the same answer on every host and in every locale), and
// matching the wildcards '*' and '?'.
#pragma once

#include <string>

namespace platform {

// The upper-case form of one UTF-16 unit for name comparison. Covers Latin,
// Greek and Cyrillic letters; other units fold to themselves.
char16_t FoldNameChar(char16_t c);

bool NamesEqual(const std::u16string& a, const std::u16string& b);

// '*' matches any run of characters (also none), '?' exactly one; case is
// ignored. A pattern ending in ".*" also matches the name without any
// extension, so "*.*" matches every name, as on the platform.
bool NameMatchesPattern(const std::u16string& name, const std::u16string& pattern);

bool HasWildcards(const std::u16string& name);

}  // namespace platform
