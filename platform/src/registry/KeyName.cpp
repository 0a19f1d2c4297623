// Names of registry keys and values.

#include "registry/KeyName.h"

namespace platform {

namespace {

constexpr WCHAR kPathSeparator = u'\\';

// Names fold through the platform's one fixed case folding (upper, then
// lower, so that final and plain sigma meet), as file names and text do. The
// folded form is stored: a change of the folding is a new schema version.
char16_t FoldUnit(char16_t c) {
  return towlower(towupper(c));
}

}  // namespace

KeyPath SplitKeyPath(const WCHAR* path) {
  KeyPath components;
  if (!path)
    return components;
  std::u16string current;
  for (const WCHAR* c = path;; ++c) {
    if (*c == kPathSeparator || *c == 0) {
      if (!current.empty())
        components.push_back(current);
      current.clear();
      if (*c == 0)
        break;
    } else {
      current += *c;
    }
  }
  return components;
}

std::u16string FoldName(const std::u16string& name) {
  std::u16string folded(name);
  for (char16_t& c : folded)
    c = FoldUnit(c);
  return folded;
}

}  // namespace platform
