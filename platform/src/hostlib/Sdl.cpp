#include "hostlib/Sdl.h"

namespace platform {
namespace hostlib {

const SdlFunctions* Sdl(std::string* failure) { return Load<SdlFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
