// The shell's own pictures of files and folders, drawn at any size: what
// SHGetFileInfo shows for a kind of item that no file-type registration
// gives an icon of its own.
#pragma once

#include "gdi/ArgbPixels.h"
#include "shell/SystemIcons.h"

namespace platform::shell {

// The picture of a system icon, size x size, transparent around it; empty
// when it cannot be drawn.
gdi::ArgbImage DrawShellPicture(SystemIcon icon, int size);

}  // namespace platform::shell
