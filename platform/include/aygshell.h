// The shell library's functions.
#pragma once

#include "windows.h"
#include "win/shellimage.h"
