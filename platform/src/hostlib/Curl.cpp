#include "hostlib/Curl.h"

namespace platform {
namespace hostlib {

const CurlFunctions* Curl(std::string* failure) { return Load<CurlFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
