// Fuzz target of the OBEX reply reader: the first byte chooses a connect
// reply or not and how the bytes are cut into reads; the rest is what the
// peer sends. Checks against a plain decoding of the same bytes that the
// reader never wants a byte past its packet, and completes exactly when a
// valid packet has arrived.

#include "filemanager/sending/ObexReplyReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const bool connect = data[0] & 1;
  const unsigned cut = (data[0] >> 1) + 1;  // read size pattern: 1 ... 128
  const uint8_t* stream = data + 1;
  const size_t streamSize = size - 1;

  ObexReplyReader reader(connect);
  size_t used = 0;
  for (unsigned round = 0; DWORD wanted = reader.Wanted(); ++round) {
    Check(!reader.Complete());
    if (used == streamSize)
      break;
    size_t piece = (cut * (round + 1)) % 97 + 1;
    if (piece > wanted)
      piece = wanted;
    if (piece > streamSize - used)
      piece = streamSize - used;
    const bool taken = reader.Take(stream + used, static_cast<DWORD>(piece));
    used += piece;
    Check(taken == !reader.Broken());
  }

  // The plain decoding.
  if (streamSize < 3) {
    Check(!reader.Complete() && !reader.Broken());
    return 0;
  }
  const unsigned length = stream[1] << 8 | stream[2];
  const bool success = stream[0] == 0xA0;
  const unsigned least = connect && success ? 7 : 3;
  const bool validLength = length >= least;
  const bool validMax = !(connect && success) || streamSize < 7 || (stream[5] << 8 | stream[6]) >= kObexSmallestPacket;
  if (!validLength || (length >= 7 && !validMax)) {
    Check(reader.Broken());
    return 0;
  }
  Check(used <= length);
  Check(reader.Complete() == (streamSize >= length));
  if (reader.Complete()) {
    Check(used == length && reader.Length() == length && reader.Code() == stream[0]);
    Check(reader.PeerMaxPacket() == (connect && length >= 7 ? (stream[5] << 8 | stream[6]) : 0));
  }
  return 0;
}
