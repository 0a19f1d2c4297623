// The system image lists: one of small and one of large icons, shared by
// every caller of SHGetFileInfo and never destroyed. They start with the
// shell's own pictures (in SystemIcon order) and grow by the icons of
// file-type registrations as they are met, the same index in both; at most
// kMaxImages images, after which a registration's icon is not added.
#pragma once

#include "shell/ShellPictures.h"

#include <windows.h>

#include <string>

namespace platform::shell {

constexpr int kMaxImages = 1024;

class SystemImageList {
 public:
  static SystemImageList& Instance();

  HIMAGELIST Small() const { return m_small; }
  HIMAGELIST Large() const { return m_large; }
  // The index of a registration's icon ("module,-id"), added on first use;
  // -1 when it cannot be loaded or the lists are full.
  int IndexOfIcon(const std::u16string& location);

 private:
  SystemImageList();

  HIMAGELIST m_small = nullptr;
  HIMAGELIST m_large = nullptr;
};

}  // namespace platform::shell
