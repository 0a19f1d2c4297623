// The indices of the device's system image lists, as SHGetFileInfo hands
// them out: one of the shell's own pictures per kind of entry
// (shell/ShellPictures.h draws them).
#pragma once

namespace platform {

enum SystemIcon : int {
  kIconFile = 0,
  kIconFolder = 1,
  kIconFolderOpen = 2,
  kIconStorageCard = 3,
  kIconProgram = 4,
  kIconAudio = 5,
  kIconPicture = 6,
  kIconDocument = 7,
  kIconWebPage = 8,
  kIconArchive = 9,
  kIconLibrary = 10,
  kIconShortcut = 11,
  kIconDevice = 12,  // the device's root folder
  kSystemIconCount
};

}  // namespace platform
