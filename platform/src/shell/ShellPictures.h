// The shell's own pictures of files and folders, drawn at any size: what
// SHGetFileInfo shows for a kind of item that no file-type registration
// gives an icon of its own.
#pragma once

#include "gdi/ArgbPixels.h"

namespace platform::shell {

// The order is the order of the first images of the system image lists.
enum class ShellPicture { File, Folder, OpenFolder, StorageCard, Device, Audio, Picture, Document, Archive, Program };
constexpr int kShellPictureCount = 10;

// The picture size x size, transparent around it; empty when it cannot be drawn.
gdi::ArgbImage DrawShellPicture(ShellPicture picture, int size);

}  // namespace platform::shell
