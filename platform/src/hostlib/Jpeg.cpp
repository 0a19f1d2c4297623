#include "hostlib/Jpeg.h"

namespace platform {
namespace hostlib {

const JpegFunctions* Jpeg(std::string* failure) { return Load<JpegFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
