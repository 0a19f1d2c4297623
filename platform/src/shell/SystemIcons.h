// The indices of the device's system image list, as SHGetFileInfo hands
// them out: one picture per kind of entry.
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
  kSystemIconCount
};

}  // namespace platform
