// The encoder writing through the engine's buffered writer into a device
// file, as a recording does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SonarixPlugin.h"
#include "audio/streams/StreamFactory.h"
#include "support/OggTools.h"
#include "support/TestDevice.h"

namespace {

const WCHAR kPath[] = u"\\My Documents\\rec.ogg";
constexpr DWORD kWriterBuffer = 32768;
constexpr DWORD kRate = 22050;

std::string HostFile() { return testing_support::HostPath("\\My Documents\\rec.ogg"); }

FormatBlock Format() { return sonarix::MakeFormat(kRate, 2, 3); }

// 0 when the whole road worked, 1 when a step failed as full storage makes it.
int EncodeIntoFile(const std::string& pcm) {
  Stream* writer = nullptr;
  if (OpenWriter(&writer, kPath, kWriterBuffer, 0, nullptr) != 0) return 2;
  const sonarix::EncodeResult result = sonarix::EncodeAll(writer, Format(), pcm, kRate / 10 * 4);
  writer->Release();
  return result.opened && result.encoded && result.finished ? 0 : 1;
}

}  // namespace

TEST(OggEncoderFile, RecordsAFileTheToolsRead) {
  ASSERT_EQ(0, EncodeIntoFile(oggtest::NoisePcm(kRate, 2, 5.0)));
  const oggtest::OggInfo info = oggtest::RunOggInfo(HostFile());
  EXPECT_EQ(0, info.exitCode) << info.text;
  EXPECT_TRUE(info.ended);
  const oggtest::Decoded decoded = oggtest::DecodeWithOggdec(HostFile());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(5u * kRate, decoded.Frames());
}

// Storage runs out: a file size limit in a child process. The encoder reports
// it, and what reached the file is whole pages but at most the last one,
// which the tools read up to the point where storage ran out.
TEST(OggEncoderFile, FailsOnFullStorageAndKeepsWhatWasWritten) {
  constexpr rlim_t kLimit = 150000;
  const std::string pcm = oggtest::NoisePcm(kRate, 2, 20.0);
  ASSERT_TRUE(sonarix::Stage());  // the plug-in is in place before the limit, which is the recording's
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kLimit, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    _exit(EncodeIntoFile(pcm));
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status)) << "full storage is a failure";

  const std::string bytes = testing_support::ReadHostFile(HostFile());
  EXPECT_LE(bytes.size(), kLimit);
  EXPECT_GT(bytes.size(), kLimit - kWriterBuffer) << "every block that fitted was kept";
  size_t wholeBytes = 0;
  const std::vector<oggtest::Page> pages = oggtest::WalkPages(bytes, &wholeBytes);
  ASSERT_GT(pages.size(), 3u);
  constexpr size_t kLargestPage = 27 + 255 + 255 * 255;
  EXPECT_LT(bytes.size() - wholeBytes, kLargestPage) << "only the last page can be cut";

  const oggtest::Decoded decoded = oggtest::DecodeWithOggdec(HostFile());
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_GT(decoded.Frames(), 0u);
  EXPECT_LT(decoded.Frames(), 20u * kRate);
}
