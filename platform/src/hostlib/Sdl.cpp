#include "hostlib/Sdl.h"

namespace platform {
namespace hostlib {

const SdlFunctions* Sdl(std::string* failure) { return Load<SdlFunctions>(failure); }

std::mutex& SdlSubsystemLock() {
  static std::mutex* lock = new std::mutex;  // never destroyed: back ends may run while the process exits
  return *lock;
}

}  // namespace hostlib
}  // namespace platform
