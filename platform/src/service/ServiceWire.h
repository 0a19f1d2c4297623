// The byte layout of requests to the device's service manager over its
// socket (<run>/services/manager.sock). One request per connection: a
// header, then nameChars UTF-16 units; the answer is a ServiceReply, then
// textBytes of UTF-8 text (the list). Both ends run the same build.
#pragma once

#include <cstdint>

namespace platform::service {

constexpr uint32_t kServiceMagic = 0x31535356;  // "VSS1"
// Names are registry key names and device names: far below a path.
constexpr uint32_t kMaxNameChars = 260;
// A whole request arrives in microseconds from a local peer; a peer that
// stalls is dropped after this.
constexpr uint32_t kMaxFrameMs = 2000;

enum class ServiceCall : uint32_t {
  Activate = 1,    // name: the registration key's name; result: the handle
  GetHandle = 2,   // name: the device name; result: the handle
  Deregister = 3,  // handle
  List = 4,        // text: one line per running service
  Boot = 5,        // result: how many services run afterwards
};

struct ServiceRequest {
  uint32_t magic;
  uint32_t call;
  uint64_t handle;
  uint32_t nameChars;
  uint32_t reserved;
};
static_assert(sizeof(ServiceRequest) == 24, "service request layout");

struct ServiceReply {
  uint32_t magic;
  uint32_t error;  // 0, or the platform error code for the caller's GetLastError
  int64_t result;
  uint32_t textBytes;
  uint32_t reserved;
};
static_assert(sizeof(ServiceReply) == 24, "service reply layout");

// The socket's folder under the run folder (owner only) and its name.
constexpr char kServiceFolder[] = "services";
constexpr char kSocketName[] = "manager.sock";
constexpr char kManagerLock[] = "services";
constexpr char kManagerProgram[] = "vservices";

}  // namespace platform::service
