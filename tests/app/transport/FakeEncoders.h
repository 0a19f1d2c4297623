// A codec registry of fake encoders for the format dialogs' tests: "Mono
// encoder" (5 levels, 16-bit mono only), "Any encoder" (1 level, every
// format), "Deaf encoder" (no format), "Broken encoder" (cannot be made),
// one whose name just fits a preset (31 characters), one whose name is one
// too long, and a decoder. Their bit rate is
// 8 kbit/s per level plus 1 kbit/s per kHz.
#pragma once

class CodecRegistry;

namespace format_test {

// With one reference; null when it cannot be made.
CodecRegistry* CreateFakeEncoderRegistry();

}  // namespace format_test
