// Where the running program lives on the device.
//
// A program that CreateProcessW started is told its device path in the
// environment. A program started by hand from the device's folders answers
// its own place. A program outside the device root (a test program in the
// build folder) answers "<folder>\<its file name>", where the folder is the
// device path in VOCEL_PROGRAM_FOLDER, else "\Program Files\Vocel": tests
// put language modules and other files there, "beside the program".
#pragma once

#include <string>

namespace platform {

// Set by CreateProcessW for the program it starts: its device path.
constexpr char kProgramPathVariable[] = "VOCEL_PROGRAM_PATH";
// Names the program folder of programs outside the device root.
constexpr char kProgramFolderVariable[] = "VOCEL_PROGRAM_FOLDER";

// A program may be started through a starter: a small program under the
// program's own name that hands a command line to a running instance
// itself, and otherwise runs the program kept beside it under the
// starter's file name with this suffix ("Vocel.exe.main"), as the same
// process. The program answers the starter's name as its own.
constexpr char kStartedProgramSuffix[] = ".main";

// The host file a program is started as: its own, without that suffix.
std::string StartedProgramFile(const std::string& executable);

// The program's device path ("\Program Files\Vocel\Vocel.exe").
std::u16string ProgramDevicePath();

// The folder part of a device path, without its last separator ("\" or
// "/"); "" for a name without any.
std::u16string DeviceFolderOf(const std::u16string& devicePath);

}  // namespace platform
