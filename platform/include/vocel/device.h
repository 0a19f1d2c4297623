// The emulated device: where its root lives on the host. This is the layer's
// own interface, not the platform's; the system above never calls it, the
// layer's own parts, the device tool and the tests do.
//
// <root>/fs/         "\" of the device file system
// <root>/registry.db the registry
// <root>/run/        sockets and state of running device processes
#pragma once

#include <string>

namespace device {

// The root in force: set by SetRoot, else the environment variable
// VOCEL_DEVICE_ROOT, else $XDG_DATA_HOME/vocel/device (~/.local/share/...).
std::string Root();

// Moves this process to another device root (tests give each test its own).
// Parts of the layer that hold state of the old root (the open registry
// database, the run folder's sockets) drop it through their reset hooks.
void SetRoot(const std::string& hostPath);

// Host folders of the root's parts, without a trailing slash.
std::string FileSystemRoot();  // <root>/fs
std::string RegistryPath();    // <root>/registry.db
std::string RunFolder();       // <root>/run

// Creates the root's folders (fs/ with "My Documents", "Windows\StartUp" and
// "Program Files"; run/) and its storage cards (vocel/cards.h): those that
// VOCEL_CARDS lists, else "Storage Card" for a device that never had cards.
// Returns false on a host error or a bad card setting.
bool EnsureLayout();

// Whether the device root in force is the caller's own, before anything in
// it is opened, loaded or run. The root and, where they exist, its fs/,
// run/, "\Windows", "\Program Files" and "\Program Files\Vocel" (and the
// running program's folder when it lies in the root) must each be a real
// folder (no link), owned by this user and writable by nobody else (no
// group or other write bit). A root given as a link is resolved once: the
// target becomes the root (also for the programs this process starts) and
// *notice says so. A root that does not exist yet passes (it is made by
// this user). False with *problem naming the folder and the fix.
bool AcceptRoot(std::string* problem, std::string* notice);

// AcceptRoot for a program's start: a notice or the problem goes to
// standard error as "<program>: ..."; false when the program must end.
bool AcceptRootOrSay(const char* program);

// A part of the layer that keeps per-root state registers a hook that drops
// it; SetRoot calls every hook before the new root takes effect.
typedef void (*RootChangeHook)();
void AddRootChangeHook(RootChangeHook hook);

}  // namespace device
