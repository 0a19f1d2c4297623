#include "hostlib/Gif.h"

namespace platform {
namespace hostlib {

const GifFunctions* Gif(std::string* failure) { return Load<GifFunctions>(failure); }

}  // namespace hostlib
}  // namespace platform
