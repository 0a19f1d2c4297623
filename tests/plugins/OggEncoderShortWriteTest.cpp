// Full storage: the output takes fewer bytes than offered.
#include <gtest/gtest.h>

#include "MemoryStream.h"
#include "SonarixPlugin.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

namespace {

constexpr DWORD kRate = 22050;
constexpr size_t kChunk = 4410;  // 100 ms of mono

FormatBlock Format() { return sonarix::MakeFormat(kRate, 1, 2); }
std::string Pcm() { return oggtest::NoisePcm(kRate, 1, 3.0); }

// Sizes of a stream written in full: where its header pages end and its total.
struct Layout {
  size_t headerBytes = 0;
  size_t totalBytes = 0;
};

// Encodes the same PCM without a storage limit to learn where a limited run has to be cut. The
// positions hold for a second run because the serial, which is drawn anew, fills a field of fixed
// size and so moves no page.
Layout FullLayout() {
  MemoryStream output;
  EXPECT_TRUE(sonarix::EncodeAll(&output, Format(), Pcm(), kChunk).finished);
  Layout layout;
  layout.totalBytes = output.Bytes().size();
  for (const oggtest::Page& page : oggtest::WalkPages(output.Bytes())) {
    // Header pages have granule position 0, so the first page with another value is where audio
    // starts and the header size is final.
    if (page.granule != 0) break;
    layout.headerBytes = page.offset + page.size;
  }
  return layout;
}

}  // namespace

enum class Anchor { Start, HeaderEnd, End };

struct ShortWriteCase {
  const char* name;
  Anchor anchor;
  long offset;  // bytes from the anchor where storage runs out
  bool opens;
};
// ctest lists each row by its name.
void PrintTo(const ShortWriteCase& row, std::ostream* os) { *os << row.name; }

class OggEncoderShortWrite : public testing::TestWithParam<ShortWriteCase> {};

TEST_P(OggEncoderShortWrite, FailsAndLeavesTheWholePagesReadable) {
  const ShortWriteCase& row = GetParam();
  const Layout layout = FullLayout();
  ASSERT_GT(layout.headerBytes, 0u);
  const size_t anchor = row.anchor == Anchor::Start       ? 0
                        : row.anchor == Anchor::HeaderEnd ? layout.headerBytes
                                                          : layout.totalBytes;
  // The offset converts to size_t before the addition, so -1 wraps round and the sum is one less
  // than the anchor. OneByteShortOfTheHeaders thus gets a capacity of headerBytes - 1.
  MemoryStream output(static_cast<DWORD>(anchor + row.offset));
  const sonarix::EncodeResult result = sonarix::EncodeAll(&output, Format(), Pcm(), kChunk);

  // Open writes the header pages itself, so it fails for each capacity below headerBytes. With
  // exactly headerBytes it succeeds, and the short write comes later, in Encode or Finish.
  EXPECT_EQ(row.opens, bool(result.opened));
  EXPECT_FALSE(result.encoded && result.finished) << "a short write is never success";
  EXPECT_EQ(1, output.ShortWrites()) << "nothing is written after the first short write";

  size_t wholeBytes = 0;
  const std::vector<oggtest::Page> pages = oggtest::WalkPages(output.Bytes(), &wholeBytes);
  // 282 is the longest page header: 27 fixed bytes and a segment table of up to 255.
  EXPECT_LE(output.Bytes().size() - wholeBytes, 4096u + 282u) << "at most one page is cut";
  if (!row.opens) return;

  // What reached storage, up to its last whole page, still decodes.
  const std::string path = testing_support::DeviceRoot() + "/cut.ogg";
  // The torn page is cut off first, so oggdec is given whole pages only.
  testing_support::WriteHostFile(path, output.Bytes().substr(0, wholeBytes));
  const oggtest::Decoded decoded = oggtest::DecodeWithOggdec(path);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_LE(decoded.Frames(), 3u * kRate);
  if (row.anchor == Anchor::End) {
    // The stream holds 66150 frames, and more than 44100 of them must survive the loss of the last
    // page.
    EXPECT_GT(decoded.Frames(), 2u * kRate) << "most of the audio was kept";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Where, OggEncoderShortWrite,
    testing::Values(ShortWriteCase{"NothingFits", Anchor::Start, 0, false},
                    ShortWriteCase{"InsideTheFirstPageHeader", Anchor::Start, 20, false},
                    ShortWriteCase{"OneByteShortOfTheHeaders", Anchor::HeaderEnd, -1, false},
                    ShortWriteCase{"RightAfterTheHeaders", Anchor::HeaderEnd, 0, true},
                    ShortWriteCase{"InsideTheFirstAudioPage", Anchor::HeaderEnd, 100, true},
                    ShortWriteCase{"OneByteShortOfTheEnd", Anchor::End, -1, true}),
    [](const testing::TestParamInfo<ShortWriteCase>& info) { return std::string(info.param.name); });

TEST(OggEncoderShortWrite, StaysFailedWhenStorageComesBack) {
  const Layout layout = FullLayout();
  const std::string pcm = Pcm();
  // The ten extra bytes let Open write its headers in full and make the first audio page the short
  // write.
  MemoryStream output(static_cast<DWORD>(layout.headerBytes + 10));
  Encoder* encoder = sonarix::CreateEncoder();
  ASSERT_NE(nullptr, encoder);
  const FormatBlock format = Format();
  ASSERT_TRUE(encoder->Open(&output, &format));
  // AudioBuffer takes a pointer to mutable bytes, hence the copy. All three seconds go in as one
  // buffer, enough for Encode to produce pages and meet the limit itself.
  std::string piece = pcm;
  AudioBuffer buffer{reinterpret_cast<BYTE*>(&piece[0]), static_cast<DWORD>(piece.size()),
                     static_cast<DWORD>(piece.size())};
  EXPECT_FALSE(encoder->Encode(&buffer));
  const size_t writes = output.WriteSizes().size();
  EXPECT_FALSE(encoder->Encode(&buffer));
  EXPECT_FALSE(encoder->Finish());
  // The failure has to be remembered: the second Encode and Finish must return false without
  // calling Write at all, so the count of writes stands still.
  EXPECT_EQ(writes, output.WriteSizes().size()) << "no page follows a gap";
  EXPECT_EQ(0, encoder->Release());
}
