// Resources to the bytes of a resource blob (layout in
// platform/src/resource/ResourceFormat.h).
#pragma once

#include "RcParser.h"

#include <cstdint>
#include <vector>

namespace rc {

std::vector<uint8_t> WriteBlob(const std::vector<Resource>& resources, uint16_t language);

// The blob as a C++ source that defines
//   extern "C" const unsigned char <symbol>[];
//   extern "C" const size_t <symbol>Size;
std::string WriteBlobSource(const std::vector<uint8_t>& blob, const std::string& symbol);

}  // namespace rc
