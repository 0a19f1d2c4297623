#include "hostlib/FreeType.h"

namespace platform {
namespace hostlib {

const FreeTypeFunctions* FreeType(std::string* failure) { return Load<FreeTypeFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
