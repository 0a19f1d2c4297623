// Small helpers over Unix stream sockets for the device's window channel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <sys/un.h>

namespace platform::ipc {

// <run folder>/windows: created with mode 0700 and refused when it is not a
// real folder of this user (a link or a folder others can enter).
bool EnsurePrivateFolder(std::string* folder);
// The same folder's path, unchecked.
std::string PrivateFolderPath();
std::string SocketPathOf(const std::string& folder, DWORD processId);

// The address of the socket file at path; false when the path is too long
// for one.
bool SocketAddressOf(const std::string& path, sockaddr_un* address);

// Connects to a peer's socket (-1 when that fails); a socket nobody listens
// on is a dead process's leftover and is removed.
int ConnectToPeer(const std::string& path, DWORD timeoutMs);
// The other processes' sockets in the device's run folder, with their
// process ids.
std::vector<std::pair<DWORD, std::string>> PeerSockets();

// A socket listening at finalPath in folder (-1 on failure). It is bound
// under a temporary name and renamed once listening, so a peer never sees
// the final name refuse a connection (it would clean it as stale).
int BindListening(const std::string& folder, const std::string& finalPath, int backlog);

// Is the peer of a connected socket a process of this user?
bool PeerIsSameUser(int socket);
void SetTimeouts(int socket, DWORD timeoutMs);

// Whole-buffer I/O; false on an error, a time-out or the end of the stream.
bool WriteAll(int socket, const void* data, size_t count);
// A header and what follows it, in one write when the socket takes it: the
// peer wakes once, to a whole request.
bool WriteAllOf(int socket, const void* head, size_t headCount, const void* rest, size_t restCount);
bool ReadAll(int socket, void* data, size_t count);

// Milliseconds of a clock that only moves forward, for deadlines.
uint64_t MonotonicMs();

enum class ReadEnd {
  Complete,  // count bytes arrived
  Closed,    // the peer ended the stream first
  Failed,    // an error, or the deadline passed
};

// Reads until count bytes, the end of the stream or the deadline (a
// MonotonicMs value), whichever comes first; *got tells how many arrived.
// The deadline bounds the whole read, however the bytes trickle in.
ReadEnd ReadBefore(int socket, void* data, size_t count, uint64_t deadlineMs, size_t* got);

}  // namespace platform::ipc
