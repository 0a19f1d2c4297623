// The shell library's functions.
#pragma once

#include "windows.h"
#include "win/changenotify.h"
#include "win/shellimage.h"

// Resets the shell's idle timer (the library's ordinal 2006), as activity does.
void SHIdleTimerReset(void);
#define AYGSHELL_ORDINAL_IDLE_TIMER_RESET 2006
