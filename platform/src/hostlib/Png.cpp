#include "hostlib/Png.h"

namespace platform {
namespace hostlib {

const PngFunctions* Png(std::string* failure) { return Load<PngFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
