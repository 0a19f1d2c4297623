// The texts that start programs: shortcut files ("N#" and a command, 8-bit
// text in the device's code page) and the commands of the shell's key
// table ("\"program\" arguments").
#pragma once

#include <string>

namespace platform::shell {

// Shortcuts are a line of text; anything longer is not one.
constexpr size_t kMaxShortcutBytes = 1024;

// A shortcut's command: the text after the first "#", which must follow one
// or more digits. The number is not trusted (writers get it wrong): the
// command runs to the first NUL, line end or the end of the file. False for
// anything else.
bool ParseShortcut(const std::string& bytes, std::u16string* command);

// "\"program\" arguments", or "program arguments" (the program up to the
// first blank). False when no program is named.
bool SplitCommand(const std::u16string& command, std::u16string* program, std::u16string* arguments);

}  // namespace platform::shell
