// The image decompressor library.
#pragma once

#include "windows.h"
#include "win/shellimage.h"
