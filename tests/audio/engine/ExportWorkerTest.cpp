// The export worker: decoder -> resampler -> encoder -> file on a thread of
// its own, its failures (each with its message, an existing target kept as
// it was and no partial file left), its cancel, a storage card pulled under
// it, and a real conversion through the WAV decoder and Sonarix.dll.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "../filters/FilterTestSupport.h"
#include "../recorder/RecorderTestSupport.h"
#include "audio/codecs/CodecRegistry.h"
#include "audio/engine/ExportWorker.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/ErrorStack.h"
#include "foundation/LeftoverFiles.h"
#include "foundation/RegKey.h"
#include "resources/resource.h"
#include "support/FakeDecoder.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"
#include "vocel/cards.h"
#include "vocel/filefaults.h"

namespace {

using testing_support::HostPath;
using testing_support::ReadHostFile;

// The bound for each single wait in these tests. A wait that runs into it makes its test fail
// instead of hanging the whole run.
constexpr DWORD kWaitMs = 30000;
using filter_test::Pcm;
using testing_support::FakeDecoder;
using testing_support::kForever;

// The block starts zeroed, so fields not set here are 0. The defaults give 16-bit samples and
// quality 0.
FormatBlock Target(DWORD rate, WORD channels, WORD bits = 16, BYTE quality = 0) {
  FormatBlock block = {};
  block.format = Pcm(rate, channels, bits);
  block.quality = quality;
  return block;
}

// What the fake encoder does wrong, for the next one made.
struct EncoderFaults {
  // The encoder reads these flags at each call and not when it is made, so a test has to set them
  // before it starts the conversion. SetUp puts them all back to false.
  bool refuseOpen = false;
  bool failEncode = false;
  bool failFinish = false;
};
EncoderFaults g_faults;

// Writes the PCM it gets as it is.
class FakeEncoder final : public Encoder {
 public:
  BOOL Open(Stream* output, const FormatBlock* format) override {
    // The stream is only borrowed: no reference is taken here and none is given back in Finish or
    // the destructor. It must stay valid for as long as Encode is called.
    m_output = output;
    m_format = *format;
    return !g_faults.refuseOpen;
  }
  BOOL Encode(AudioBuffer* buffer) override {
    // With failEncode set, the && stops before Write and nothing reaches the file. A short write
    // counts as a failure too, which is how a full card comes out as IDS_ERR_ENCODE.
    return !g_faults.failEncode && m_output->Write(buffer->data, buffer->length) == buffer->length;
  }
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  // Hands out a pointer to the member and not a copy, so the caller may use it only while this
  // encoder lives.
  void GetFormat(FormatBlock** out) override { *out = &m_format; }
  BOOL Finish() override { return !g_faults.failFinish; }
  LONG AddRef() override { return ++m_count; }
  LONG Release() override {
    // The new count is kept in a local because m_count is gone once the object has deleted itself.
    const LONG count = --m_count;
    if (count == 0)
      delete this;
    return count;
  }

 private:
  // Private, so that the object can end only through Release and cannot be placed on the stack.
  // The count starts at 1, which is the reference of whoever asked for the encoder.
  ~FakeEncoder() override = default;
  Stream* m_output = nullptr;
  FormatBlock m_format = {};
  LONG m_count = 1;
};

// The pointer is cast to Encoder* before it becomes a void*, because the receiver turns the void*
// straight back into an Encoder*. The two entries it is given are not needed here.
BOOL MakeFakeEncoder(void** out, const CodecEntry*, const CodecEntry*) {
  *out = static_cast<Encoder*>(new FakeEncoder);
  return TRUE;
}

// The second string carries two zeros at its end, the written one and the literal's own. The name
// is what ExportJob::encoderName has to match, and Job() uses it by default.
const CodecDescriptor kFakeComponents[] = {
    {u"Fake encoder", u"fak\0", kCodecTypeEncoder, 0, MakeFakeEncoder},
};

// Has the same shape as GetBuiltinFilters, so that SetUp can load both into one registry. The
// table is static and outlives every registry made here.
BOOL FakeFormats(const CodecDescriptor** out, int* count, DWORD) {
  *out = kFakeComponents;
  *count = 1;
  return TRUE;
}

// A window that only collects what the worker posts.
HWND MakeSink() {
  // A function-local static, so the class is registered once per process however many tests ask
  // for a sink. A second registration under the same name would fail.
  static const bool registered = [] {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"ExportSink";
    return RegisterClassW(&windowClass) != 0;
  }();
  // Never shown. The window belongs to the calling thread, so what the worker posts waits in that
  // thread's queue, and only that thread can collect it.
  return registered ? CreateWindowW(u"ExportSink", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr) : nullptr;
}

// The worker's messages in the order they came, up to and with the end.
struct Posted {
  // The starting values of range and outcome are what a test sees when a message never came.
  // 0xFFFF is there so that a missing end does not pass for a real outcome.
  std::vector<UINT> messages;
  std::vector<WPARAM> progress;
  WPARAM range = 0;
  WPARAM outcome = 0xFFFF;
};

// Takes messages off the queue without dispatching them. kWaitMs applies to each wait, not to
// their sum, so a long export that keeps posting is not cut off. On a timeout the caller gets what
// came so far, with outcome still 0xFFFF.
Posted CollectUntilEnded(HWND sink) {
  Posted posted;
  for (;;) {
    MSG msg;
    // The queue is emptied before each wait, because MsgWaitForMultipleObjects wakes for new input
    // only and would sleep past messages that an earlier peek has already seen.
    if (!PeekMessageW(&msg, sink, 0, 0, PM_REMOVE)) {
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, kWaitMs, QS_ALLINPUT) == WAIT_TIMEOUT)
        return posted;
      continue;
    }
    // Messages of the system itself lie below WM_USER. Without this check one of them could stand
    // in front of the running message and upset the check of the order.
    if (msg.message < WM_USER)
      continue;
    posted.messages.push_back(msg.message);
    if (msg.message == kExportRunningMessage)
      posted.range = msg.wParam;
    if (msg.message == kExportProgressMessage)
      posted.progress.push_back(msg.wParam);
    if (msg.message == kExportEndedMessage) {
      posted.outcome = msg.wParam;
      return posted;
    }
  }
}

bool DeviceFileExists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

bool IsHiddenFile(const WCHAR* path) {
  const DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, the hidden bit included, so without the first test
  // a missing file would count as hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

// Serves the thread's messages until done() holds; false when it did not
// within kWaitMs.
template <typename Condition>
bool ServeUntil(Condition done) {
  // The elapsed time is an unsigned difference, which stays right when the tick count wraps: from
  // 0xFFFFFFF0 to 0x10 gives 32 ms.
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > kWaitMs)
      return false;
    // Wakes at least every 100 ms, so a condition that becomes true without any message is still
    // noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    // Takes the messages of all the thread's windows and dispatches them, so that their window
    // procedures run. CollectUntilEnded only removes the messages of one window.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }
  return true;
}

// Where the tests that need it keep the list of partial files.
constexpr const WCHAR* kListKey = u"\\Software\\Tarvo\\Test";

// Whether the list in the registry names the path (with an identity or
// without).
bool ListedInRegistry(const WCHAR* path) {
  // A key or value that is not there counts as not listed. Paths are compared exactly, case
  // included, so callers must spell the path as the worker does.
  RegKey key(kListKey, HKEY_LOCAL_MACHINE);
  WCHAR list[4 * MAX_PATH] = {};
  // The size offered is two characters less than the zeroed buffer. The list therefore ends in two
  // zeros even if the stored data lacks them, and the loop below relies on finding that empty
  // entry.
  DWORD size = sizeof list - 2 * sizeof(WCHAR);
  if (!key.Open(nullptr, FALSE) || !key.QueryValue(LeftoverFiles::kValueName, list, &size))
    return false;
  // Each step skips one entry and its terminating zero. The walk ends at the empty string that
  // closes the list.
  for (const WCHAR* entry = list; *entry; entry += std::char_traits<char16_t>::length(entry) + 1) {
    const std::u16string text(entry);
    // An entry without a separator makes find return npos, and substr then yields the whole entry,
    // so both forms compare by path alone.
    if (text.substr(0, text.find(LeftoverFiles::kIdentitySeparator)) == path)
      return true;
  }
  return false;
}

// 16-bit mono PCM read from a stream as it stands, with no length given:
// like a decoder of a format whose length is known only at its end.
class StreamPcmDecoder final : public Decoder {
 public:
  // Only the format is filled in. The rest of the info stays zero, so the worker learns no length
  // from it.
  explicit StreamPcmDecoder(const WAVEFORMATEX& format) { m_info.format = format; }
  ~StreamPcmDecoder() override = default;
  BOOL Open(Stream* input, MediaInfo*) override {
    m_input = input;
    return TRUE;
  }
  BOOL Read(AudioBuffer* buffer) override {
    // Asks for whole sample frames only: with 2-byte frames a capacity of 4097 reads at most 4096
    // bytes, so no sample is split between two buffers.
    buffer->length = m_input->Read(buffer->data, buffer->capacity - buffer->capacity % m_info.format.nBlockAlign);
    m_bytes += buffer->length;
    // A partly filled buffer is still a success. Only an empty one ends the source, whether the
    // stream was at its end or its read failed.
    return buffer->length > 0;
  }
  int Control(DWORD, UINT_PTR, UINT_PTR) override { return 0; }
  void GetInfo(MediaInfo** out) override { *out = &m_info; }
  // The count is 64 bits wide because the product with 1000 would pass 32 bits after about 4.3
  // million bytes, some 49 seconds at 88200 bytes a second. With 441000 bytes read the result is
  // 5000 ms.
  DWORD GetPosition(DWORD) override { return static_cast<DWORD>(m_bytes * 1000 / m_info.format.nAvgBytesPerSec); }
  // Only a rewind to 0 can succeed. Any other position returns -1 without moving the stream.
  int Seek(DWORD position, DWORD) override {
    m_bytes = 0;
    return position == 0 && m_input->Seek(0, kSeekFromStart) == 0 ? 0 : -1;
  }
  // Does nothing, because the decoder lives on the stack of its test.
  void Release() override {}

 private:
  MediaInfo m_info = {};
  Stream* m_input = nullptr;
  unsigned long long m_bytes = 0;
};

class ExportWorkerTest : public ::testing::Test {
 protected:
  // The faults, the error stack and the list of leftover files are shared by the whole process, so
  // each test starts by resetting them. Otherwise an error code from one test could satisfy the
  // check of the next.
  void SetUp() override {
    g_faults = EncoderFaults();
    TheErrorStack->Clear();
    TheLeftoverFiles.Open(nullptr);
    m_registry = CreateCodecRegistry();
    ASSERT_NE(nullptr, m_registry);
    // One registry gets both tables: the built-in filters, which supply the resampler, and the
    // fake encoder. A conversion needs both.
    ASSERT_TRUE(m_registry->Load(nullptr, GetBuiltinFilters));
    ASSERT_TRUE(m_registry->Load(nullptr, FakeFormats));
  }
  void TearDown() override {
    m_registry->Release();
    // Lets go of the registry key that a test may have opened, so that later tests do not work on
    // its list.
    TheLeftoverFiles.Open(nullptr);
  }

  // The job only borrows the decoder, the registry and the strings. notify, sourcePath and source
  // stay null unless a test sets them, so most jobs run without a window and without a source to
  // watch.
  ExportJob Job(Decoder* decoder, const WCHAR* target, const WCHAR* encoder = u"Fake encoder") {
    ExportJob job = {};
    job.decoder = decoder;
    job.registry = m_registry;
    job.targetPath = target;
    job.encoderName = encoder;
    job.format = Target(22050, 1);
    return job;
  }

  CodecRegistry* m_registry = nullptr;
};

// The two folders in the path do not exist yet, so the worker has to make both. The range counts
// whole seconds: 3500 ms gives 3, and the progress runs from 1 to 3.
TEST_F(ExportWorkerTest, ConvertsOnItsThreadAndPostsRangeProgressAndEnd) {
  FakeDecoder decoder(Pcm(44100, 2), 3500, 3500);
  HWND sink = MakeSink();
  ASSERT_NE(nullptr, sink);
  ExportJob job = Job(&decoder, u"\\My Documents\\New\\Deeper\\out.fak");
  job.notify = sink;
  ExportWorker worker;
  ASSERT_TRUE(worker.Start(job));
  const Posted posted = CollectUntilEnded(sink);
  // The end message tells that the work is over, not that the thread has ended. Join comes before
  // the outcome is read from the worker itself.
  worker.Join();

  EXPECT_EQ(WPARAM(ExportOutcome::Converted), posted.outcome);
  EXPECT_EQ(ExportOutcome::Converted, worker.Outcome());
  ASSERT_FALSE(posted.messages.empty());
  EXPECT_EQ(kExportRunningMessage, posted.messages.front());
  EXPECT_EQ(WPARAM(3), posted.range);
  EXPECT_EQ((std::vector<WPARAM>{1, 2, 3}), posted.progress);
  // Resampled to 22050 Hz mono: a quarter of the source's bytes, give or
  // take the converter's reach.
  const std::string written = ReadHostFile(HostPath("\\My Documents\\New\\Deeper\\out.fak"));
  // The source is 44100 * 4 * 3.5 = 617400 bytes, and a quarter of it is 154350. The tolerance is
  // 882 bytes, or 20 ms of the target.
  EXPECT_NEAR(22050.0 * 2 * 3.5, static_cast<double>(written.size()), 22050.0 * 2 * 0.02);
  // The finished target is visible.
  EXPECT_EQ(0u, GetFileAttributesW(u"\\My Documents\\New\\Deeper\\out.fak") & FILE_ATTRIBUTE_HIDDEN);
  DestroyWindow(sink);
}

TEST_F(ExportWorkerTest, ASourceShorterThanASecondStillHasARange) {
  FakeDecoder decoder(Pcm(8000, 1, 8), 400, 400);
  HWND sink = MakeSink();
  ExportJob job = Job(&decoder, u"\\My Documents\\short.fak");
  job.notify = sink;
  job.format = Target(16000, 2, 16);
  ExportWorker worker;
  ASSERT_TRUE(worker.Start(job));
  const Posted posted = CollectUntilEnded(sink);
  worker.Join();
  EXPECT_EQ(WPARAM(ExportOutcome::Converted), posted.outcome);
  // 400 ms hold no whole second, so dividing would give 0. The worker has to post at least 1, or a
  // progress bar would have nothing to span.
  EXPECT_EQ(WPARAM(1), posted.range);
  DestroyWindow(sink);
}

// One failure each: its message on the error stack and no target left.
struct FailureCase {
  const char* name;
  const WCHAR* encoder;
  FormatBlock target;
  WAVEFORMATEX source;
  DWORD endMs;  // of a 2000 ms source
  EncoderFaults faults;
  DWORD code;
};

// GoogleTest finds this by overload and prints the row's name in its messages instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class ExportWorkerFailure : public ExportWorkerTest, public ::testing::WithParamInterface<FailureCase> {};

// Convert runs the whole export on the calling thread, so the outcome and the error stack can be
// read at once. The old content must survive because the output goes to the .part file and takes
// the target's place only after a success.
TEST_P(ExportWorkerFailure, PushesItsMessageAndKeepsTheOldTarget) {
  const FailureCase& row = GetParam();
  // This has to come after SetUp, which has just cleared the faults.
  g_faults = row.faults;
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\failed.fak"), "old target"));
  FakeDecoder decoder(row.source, 2000, row.endMs);
  ExportJob job = Job(&decoder, u"\\My Documents\\failed.fak", row.encoder);
  job.format = row.target;
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(job));
  EXPECT_EQ(row.code, TheErrorStack->GetLastCode());
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\My Documents\\failed.fak")));
  EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\failed.fak.part"));
}

// The braces give refuseOpen, failEncode and failFinish in that order. The 24-bit and six-channel
// sources get past the set-up of the resampler and fail when the first data is filtered, while
// zero channels or a zero rate already fail the set-up, hence the two different codes.
// SourceCutShort delivers 1000 ms of the 2000 announced. The names go into the test names, so they
// may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportWorkerFailure,
    ::testing::Values(
        FailureCase{"NoSuchEncoder", u"MP3 encoder", Target(22050, 1), Pcm(44100, 1), 2000, {}, IDS_ERR_CREATE_ENCODER},
        FailureCase{"EncoderRefusesTheFormat", u"Fake encoder", Target(22050, 1), Pcm(44100, 1), 2000,
                    {true, false, false}, IDS_ERR_OPEN_ENCODER},
        FailureCase{"EncoderCannotWrite", u"Fake encoder", Target(22050, 1), Pcm(44100, 1), 2000,
                    {false, true, false}, IDS_ERR_ENCODE},
        FailureCase{"EncoderCannotFinish", u"Fake encoder", Target(22050, 1), Pcm(44100, 1), 2000,
                    {false, false, true}, IDS_ERR_ENCODE},
        // The resampler converts 8 and 16-bit mono and stereo only.
        FailureCase{"SourceOf24Bits", u"Fake encoder", Target(22050, 1), Pcm(44100, 1, 24), 2000, {},
                    IDS_ERR_RECORD_FILTERING},
        FailureCase{"SourceOfSixChannels", u"Fake encoder", Target(22050, 2), Pcm(48000, 6), 2000, {},
                    IDS_ERR_RECORD_FILTERING},
        FailureCase{"TargetWithoutChannels", u"Fake encoder", Target(22050, 0), Pcm(44100, 1), 2000, {},
                    IDS_ERR_INIT_DSP_FILTER},
        FailureCase{"SourceWithoutRate", u"Fake encoder", Target(22050, 1), Pcm(0, 1), 2000, {},
                    IDS_ERR_INIT_DSP_FILTER},
        FailureCase{"SourceCutShort", u"Fake encoder", Target(22050, 1), Pcm(44100, 1), 1000, {},
                    IDS_ERR_EXPORT_SOURCE}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWorkerTest, ATargetThatCannotBeCreatedIsReported) {
  // A file stands where the target's folder would be.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\taken"), "x"));
  FakeDecoder decoder(Pcm(22050, 1), 1000, 1000);
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(Job(&decoder, u"\\My Documents\\taken\\out.fak")));
  // The code differs from that of the next test: here the name of the folder exists already, so it
  // is the creation of the file that fails.
  EXPECT_EQ(DWORD(IDS_ERR_CREATE_FILE), TheErrorStack->GetLastCode());
  EXPECT_EQ("x", ReadHostFile(HostPath("\\My Documents\\taken")));
}

TEST_F(ExportWorkerTest, AFolderThatCannotBeMadeIsReported) {
  FakeDecoder decoder(Pcm(22050, 1), 1000, 1000);
  ExportWorker worker;
  // A bar is not allowed in a Windows file name. The job is a temporary that is gone when this
  // statement ends, while the thread may still be running, so the worker must keep its own copy.
  ASSERT_TRUE(worker.Start(Job(&decoder, u"\\My Documents\\bad|name\\out.fak")));
  worker.Join();
  EXPECT_EQ(ExportOutcome::Failed, worker.Outcome());
  EXPECT_EQ(DWORD(IDS_ERR_CREATE_DIRECTORY), TheErrorStack->GetLastCode());
}

// Deleting an existing target before writing must never reach the source.
TEST_F(ExportWorkerTest, RefusesATargetThatSpellsTheSourceDifferently) {
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\Rec01.wav"), "source"));
  FakeDecoder decoder(Pcm(22050, 1), 1000, 1000);
  // The same path as it stands, in another case, with doubled and mixed slashes, and with a
  // leading slash and a trailing backslash.
  for (const WCHAR* target : {u"\\My Documents\\Rec01.wav", u"\\my documents\\REC01.WAV", u"\\\\My Documents//Rec01.wav",
                              u"/My Documents\\Rec01.wav\\"}) {
    // Cleared for each spelling, so that the code left by the one before cannot pass the check.
    TheErrorStack->Clear();
    ExportJob job = Job(&decoder, target);
    job.sourcePath = u"\\My Documents\\Rec01.wav";
    ExportWorker worker;
    EXPECT_EQ(ExportOutcome::Failed, worker.Convert(job));
    EXPECT_EQ(DWORD(IDS_ERR_EXPORT_TARGET_IS_SOURCE), TheErrorStack->GetLastCode());
    EXPECT_EQ("source", ReadHostFile(HostPath("\\My Documents\\Rec01.wav")));
  }
}

// Case, the kind of slash, repeated slashes and a trailing one do not count. A path that is merely
// the beginning of the other differs, and so does one that lacks a separator: \A\b.wav is not
// \Ab.wav. A null path matches nothing.
TEST(ExportPaths, SameFileInAnySpellingOnly) {
  EXPECT_TRUE(IsSameDevicePath(u"\\A\\b.wav", u"\\a\\B.WAV"));
  EXPECT_TRUE(IsSameDevicePath(u"\\A\\\\b.wav\\", u"/A/b.wav"));
  EXPECT_FALSE(IsSameDevicePath(u"\\A\\b.wav", u"\\A\\b.wa"));
  EXPECT_FALSE(IsSameDevicePath(u"\\A\\b.wav", u"\\Ab.wav"));
  EXPECT_FALSE(IsSameDevicePath(u"\\A\\b.wav", nullptr));
}

// Cancel mid-way: the worker stops after the buffer at hand, posts no end
// and deletes what it wrote; the target it would have replaced stays.
TEST_F(ExportWorkerTest, CancelMidWayKeepsTheOldTargetAndLeavesNoPartialFile) {
  // The source announces 60 seconds but never ends, so the export cannot finish by itself before
  // the cancel comes.
  FakeDecoder decoder(Pcm(44100, 2), 60000, kForever);
  HANDLE midWay = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The hook runs on the worker's thread. It only sets the event, and the checks are left to the
  // test's thread.
  decoder.onRead = [midWay](int read) {
    if (read == 5)
      SetEvent(midWay);
  };
  HWND sink = MakeSink();
  ExportJob job = Job(&decoder, u"\\My Documents\\cancelled.fak");
  job.notify = sink;
  ExportWorker worker;
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\cancelled.fak"), "old target"));
  ASSERT_TRUE(worker.Start(job));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(midWay, kWaitMs));
  EXPECT_TRUE(IsHiddenFile(u"\\My Documents\\cancelled.fak.part")) << "written beside the target";
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\My Documents\\cancelled.fak")));
  // Cancel returns only when the thread has ended, so the outcome and the files can be checked
  // right after it without a Join.
  worker.Cancel();
  EXPECT_FALSE(worker.IsStarted());
  EXPECT_EQ(ExportOutcome::Cancelled, worker.Outcome());
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\My Documents\\cancelled.fak")));
  EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\cancelled.fak.part"));
  MSG msg;
  // With the thread gone nothing more can be posted, so emptying the queue once shows that no end
  // message was sent.
  while (PeekMessageW(&msg, sink, 0, 0, PM_REMOVE))
    EXPECT_NE(kExportEndedMessage, msg.message);
  CloseHandle(midWay);
  DestroyWindow(sink);
}

// A full card fails the writes; the partial target goes.
TEST_F(ExportWorkerTest, AFullCardFailsTheExportAndLeavesNoTarget) {
  std::string error;
  // The card holds 49152 bytes, while 5 seconds at 22050 Hz, 16-bit mono need 220500. It is full
  // after about 1.1 seconds of output.
  ASSERT_TRUE(device::InsertCard(u"Small Card", 48 * 1024, &error)) << error;
  FakeDecoder decoder(Pcm(44100, 2), 5000, 5000);
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(Job(&decoder, u"\\Small Card\\out.fak")));
  EXPECT_EQ(DWORD(IDS_ERR_ENCODE), TheErrorStack->GetLastCode());
  EXPECT_FALSE(DeviceFileExists(u"\\Small Card\\out.fak"));
}

// The partial file is listed in the registry for as long as it exists: a run killed in the middle leaves it to the next one.
TEST_F(ExportWorkerTest, ThePartialFileIsListedWhileItExists) {
  ASSERT_TRUE(TheLeftoverFiles.Open(kListKey));
  FakeDecoder decoder(Pcm(44100, 2), 2000, 2000);
  bool listedWhileWritten = false;
  // Convert calls the hook on this same thread, so plain captured variables are enough. Checking
  // at the first read shows that the file is made, hidden and listed before any audio is fetched.
  decoder.onRead = [&](int read) {
    if (read == 1)
      listedWhileWritten =
          IsHiddenFile(u"\\My Documents\\listed.fak.part") && ListedInRegistry(u"\\My Documents\\listed.fak.part");
  };
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Converted, worker.Convert(Job(&decoder, u"\\My Documents\\listed.fak")));
  EXPECT_TRUE(listedWhileWritten);
  EXPECT_FALSE(ListedInRegistry(u"\\My Documents\\listed.fak.part"));
  EXPECT_EQ(0, TheLeftoverFiles.Count());

  // The same holds for a run that fails: both the entry and the file must be gone. The target from
  // the first run already exists by now.
  g_faults.failEncode = true;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(Job(&decoder, u"\\My Documents\\listed.fak")));
  EXPECT_FALSE(ListedInRegistry(u"\\My Documents\\listed.fak.part"));
  EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\listed.fak.part"));
}

// A partial file that an earlier run left beside the target: the one that
// run made (listed with its identity, still hidden) is replaced, so it
// never blocks exports to that target; any other file at that name
// belongs to someone else and stays, and the export fails.
enum class Listing { kNone, kPathOnly, kWithIdentity };

struct StaleCase {
  const char* name;
  // The attributes the file is made with, and also those it must still have when the export leaves
  // it alone.
  DWORD attributes;
  Listing listed;
  ExportOutcome outcome;
};

void PrintTo(const StaleCase& row, std::ostream* out) { *out << row.name; }

class ExportWorkerStalePartial : public ExportWorkerTest, public ::testing::WithParamInterface<StaleCase> {};

// Plays the earlier run by hand: it makes the partial file, writes the list to the registry as
// that run would have left it, and only then opens the list and exports.
TEST_P(ExportWorkerStalePartial, IsReplacedOnlyWhenOurs) {
  const StaleCase& row = GetParam();
  const WCHAR* partial = u"\\My Documents\\stale.fak.part";
  HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_NEW, row.attributes, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  if (row.listed != Listing::kNone) {
    std::u16string list(partial);
    FileIdentity identity;
    WCHAR text[kFileIdentityChars];
    // The identity is read from the file just made, so an entry that carries it truly describes
    // this file.
    ASSERT_TRUE(ReadFileIdentity(partial, &identity));
    FormatFileIdentity(identity, text);
    if (row.listed == Listing::kWithIdentity)
      list += LeftoverFiles::kIdentitySeparator + std::u16string(text);
    // One zero ends the entry and the second ends the list, as REG_MULTI_SZ requires. The size
    // passed below is in bytes and includes both.
    list.append(2, u'\0');
    RegKey key(kListKey, HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(key.Open(nullptr, TRUE));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.Handle(), LeftoverFiles::kValueName, 0, REG_MULTI_SZ,
                                            reinterpret_cast<const BYTE*>(list.data()),
                                            static_cast<DWORD>(list.size() * sizeof(WCHAR))));
  }
  // Must come after the value has been written, so that the entry is met as one from an earlier
  // run.
  ASSERT_TRUE(TheLeftoverFiles.Open(kListKey));
  FakeDecoder decoder(Pcm(22050, 1), 1000, 1000);
  ExportWorker worker;
  EXPECT_EQ(row.outcome, worker.Convert(Job(&decoder, u"\\My Documents\\stale.fak")));
  const bool converted = row.outcome == ExportOutcome::Converted;
  EXPECT_EQ(converted, DeviceFileExists(u"\\My Documents\\stale.fak"));
  EXPECT_EQ(!converted, DeviceFileExists(partial));
  if (!converted) {
    EXPECT_EQ(row.attributes, GetFileAttributesW(partial)) << "left as it was";
  }
  // Holds for every row: after a success the entry has done its work, and a file that turned out
  // not to be ours is no longer tracked.
  EXPECT_FALSE(ListedInRegistry(partial));
}

// Only the first row meets all the conditions. The others lack the entry, the identity in it, the
// hidden attribute, or both entry and attribute, and each lack alone is enough to keep the file
// and fail the export.
INSTANTIATE_TEST_SUITE_P(Cases, ExportWorkerStalePartial,
                         ::testing::Values(StaleCase{"ListedAsMade", FILE_ATTRIBUTE_HIDDEN, Listing::kWithIdentity,
                                                     ExportOutcome::Converted},
                                           StaleCase{"HiddenUnlisted", FILE_ATTRIBUTE_HIDDEN, Listing::kNone,
                                                     ExportOutcome::Failed},
                                           StaleCase{"ListedByPathAlone", FILE_ATTRIBUTE_HIDDEN, Listing::kPathOnly,
                                                     ExportOutcome::Failed},
                                           StaleCase{"ListedAndMadeVisible", FILE_ATTRIBUTE_NORMAL,
                                                     Listing::kWithIdentity, ExportOutcome::Failed},
                                           StaleCase{"TheUsers", FILE_ATTRIBUTE_NORMAL, Listing::kNone,
                                                     ExportOutcome::Failed}),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// A card pulled while exporting: the export stops with a message as soon as
// it notices. Its partial file, out of reach with the card, is deleted as
// soon as the card comes back; the card's old target stays.
TEST_F(ExportWorkerTest, ACardPulledUnderTheTargetFailsTheExportAndItsPartialFileGoesWhenTheCardReturns) {
  ASSERT_TRUE(TheLeftoverFiles.Open(kListKey));
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Pulled Card", 0, &error)) << error;
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\Pulled Card\\out.fak"), "old target"));
  FakeDecoder decoder(Pcm(44100, 2), 10000, 10000);
  // Starts at -1 so that the read that pulls the card brings it to 0. A fourth read would make it
  // 1, so the final check proves that the worker stopped before fetching more.
  int readsAfterPull = -1;
  decoder.onRead = [&](int read) {
    if (read == 3) {
      ASSERT_TRUE(device::RemoveCard(u"Pulled Card", &error)) << error;
    }
    if (read >= 3)
      ++readsAfterPull;
  };
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(Job(&decoder, u"\\Pulled Card\\out.fak")));
  // The loss of the card is reported as a file that cannot be created and not as an encoder error,
  // although it happens in the middle of writing.
  EXPECT_EQ(DWORD(IDS_ERR_CREATE_FILE), TheErrorStack->GetLastCode());
  EXPECT_EQ(0, readsAfterPull);

  // The sweep reports one file still waiting. Being unable to reach it must not count as having
  // deleted it, or the entry would be lost.
  EXPECT_EQ(1, TheLeftoverFiles.Sweep()) << "the card is still out";
  EXPECT_TRUE(ListedInRegistry(u"\\Pulled Card\\out.fak.part")) << "for a later run, should this one end first";
  ASSERT_TRUE(device::InsertCard(u"Pulled Card", 0, &error)) << error;
  // The test does not sweep again. The deletion has to come about while the messages of this
  // thread are served, after the card is back.
  EXPECT_TRUE(ServeUntil([] { return TheLeftoverFiles.Count() == 0; }));
  EXPECT_FALSE(ListedInRegistry(u"\\Pulled Card\\out.fak.part"));
  EXPECT_FALSE(DeviceFileExists(u"\\Pulled Card\\out.fak.part"));
  EXPECT_EQ("old target", ReadHostFile(HostPath("\\Pulled Card\\out.fak")));
}

// A decoder that gives no length ends the same way at the end of its source
// and at a read that failed: the stream it read tells them apart.
struct ReadCase {
  const char* name;
  unsigned long failedRead;  // the ReadFile call that fails; 0: none
  ExportOutcome outcome;
};

void PrintTo(const ReadCase& row, std::ostream* out) { *out << row.name; }

class ExportWorkerSourceReads : public ExportWorkerTest, public ::testing::WithParamInterface<ReadCase> {};

// Shared with the hook, which is a plain function and captures nothing. Each run sets both before
// it installs the hook.
unsigned long g_failedRead = 0;
unsigned long g_reads = 0;
DWORD FailOneRead(unsigned long, const char* call, void*) {
  // The order matters: only calls named ReadFile raise the count. It is at least 1 when compared,
  // so a g_failedRead of 0 never matches and no read fails.
  return std::strcmp(call, "ReadFile") == 0 && ++g_reads == g_failedRead ? ERROR_READ_FAULT : 0;
}

TEST_P(ExportWorkerSourceReads, FailWhenTheStreamStoppedShort) {
  const WAVEFORMATEX format = Pcm(44100, 1);
  // 441000 bytes are 5 seconds at 44100 Hz, 16-bit mono.
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\My Documents\\source.pcm"), std::string(441000, '\x10')));
  Stream* stream = nullptr;
  ASSERT_EQ(0, OpenLocalReadStream(&stream, u"\\My Documents\\source.pcm", ExportWorker::kBlockBytes, 0, FALSE));
  StreamPcmDecoder decoder(format);
  ASSERT_TRUE(decoder.Open(stream, nullptr));
  ExportJob job = Job(&decoder, u"\\My Documents\\out.fak");
  // The same format as the source, so a complete export has exactly the source's 441000 bytes.
  job.format = Target(44100, 1);
  // The decoder cannot report a failed read, so the worker needs the stream itself to ask how the
  // reading ended.
  job.source = stream;
  // Counted from here, after the stream is open, so that the numbers in the table refer to the
  // reads of the conversion.
  g_reads = 0;
  g_failedRead = GetParam().failedRead;
  device::SetFileCallHook(FailOneRead, nullptr);
  ExportWorker worker;
  const ExportOutcome outcome = worker.Convert(job);
  // Taken off before any check is made, so that the hook cannot disturb later file calls in this
  // test or in others.
  device::SetFileCallHook(nullptr, nullptr);
  stream->Release();
  EXPECT_EQ(GetParam().outcome, outcome);
  if (outcome == ExportOutcome::Converted) {
    EXPECT_EQ(441000u, ReadHostFile(HostPath("\\My Documents\\out.fak")).size());
  } else {
    EXPECT_EQ(DWORD(IDS_ERR_EXPORT_SOURCE), TheErrorStack->GetLastCode());
    EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\out.fak"));
  }
}

// Read 14 is the last one only for 441000 bytes in blocks of kBlockBytes. If either changes, this
// number has to change with it.
INSTANTIATE_TEST_SUITE_P(Cases, ExportWorkerSourceReads,
                         ::testing::Values(ReadCase{"ReadWhole", 0, ExportOutcome::Converted},
                                           ReadCase{"SecondBlockFails", 2, ExportOutcome::Failed},
                                           ReadCase{"LastBlockFails", 14, ExportOutcome::Failed}),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(ExportWorkerTest, ACardPulledUnderTheSourceFailsTheExportAndKeepsTheSource) {
  std::string error;
  ASSERT_TRUE(device::InsertCard(u"Source Card", 0, &error)) << error;
  ASSERT_TRUE(testing_support::WriteHostFile(HostPath("\\Source Card\\Rec.wav"), "recording"));
  FakeDecoder decoder(Pcm(44100, 2), 10000, 10000);
  decoder.onRead = [&](int read) {
    if (read == 3) {
      ASSERT_TRUE(device::RemoveCard(u"Source Card", &error)) << error;
    }
  };
  ExportJob job = Job(&decoder, u"\\My Documents\\out.fak");
  // The fake decoder goes on delivering after the card is gone, so this path is the worker's only
  // link to the card and the only way for it to notice.
  job.sourcePath = u"\\Source Card\\Rec.wav";
  ExportWorker worker;
  EXPECT_EQ(ExportOutcome::Failed, worker.Convert(job));
  EXPECT_EQ(DWORD(IDS_ERR_EXPORT_SOURCE), TheErrorStack->GetLastCode());
  EXPECT_FALSE(DeviceFileExists(u"\\My Documents\\out.fak"));
  // The card has to be back before its file can be read and compared.
  ASSERT_TRUE(device::InsertCard(u"Source Card", 0, &error)) << error;
  EXPECT_EQ("recording", ReadHostFile(HostPath("\\Source Card\\Rec.wav")));
}

// The real thing: a WAV recording through the WAV plug-in's decoder, the
// resampler and Sonarix.dll into an Ogg file at 22050 Hz.
TEST_F(ExportWorkerTest, ConvertsAWavRecordingIntoOggAt22050Hz) {
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  ASSERT_FALSE(testing_support::InstallOggPlugin().empty());
  // A registry of its own, filled from the installed plug-ins. The fixture's m_registry holds the
  // fake encoder and takes no part here.
  CodecRegistry* plugins = CreateCodecRegistry();
  ASSERT_TRUE(plugins->Load(GetFormatsKeyPath(), GetBuiltinFilters));
  const std::string sourceHost = HostPath("\\My Documents\\Rec01.wav");
  ASSERT_TRUE(recordertest::WriteTonePauseTone(sourceHost, 44100, 1000, 0));
  // Kept so that the last check can show that the export did not change a byte of the recording.
  const std::string sourceBytes = ReadHostFile(sourceHost);

  Stream* stream = nullptr;
  ASSERT_EQ(0, OpenLocalReadStream(&stream, u"\\My Documents\\Rec01.wav", 0, 0, FALSE));
  Decoder* decoder = nullptr;
  ASSERT_TRUE(plugins->CreateDecoder(&decoder, u"\\My Documents\\Rec01.wav", nullptr));
  MediaInfo info = {};
  ASSERT_TRUE(decoder->Open(stream, &info));

  ExportJob job = {};
  job.decoder = decoder;
  job.registry = plugins;
  job.sourcePath = u"\\My Documents\\Rec01.wav";
  job.targetPath = u"\\My Documents\\Rec01Exp.ogg";
  job.encoderName = u"OGG encoder";
  job.format = Target(22050, 2, 16, 2);
  ExportWorker worker;
  ASSERT_TRUE(worker.Start(job));
  worker.Join();
  EXPECT_EQ(ExportOutcome::Converted, worker.Outcome()) << TheErrorStack->GetLastCode();
  // The decoder goes before the stream it reads from, and the registry that made the decoder goes
  // last.
  decoder->Release();
  stream->Release();
  plugins->Release();

  const std::string target = HostPath("\\My Documents\\Rec01Exp.ogg");
  std::string log;
  EXPECT_TRUE(recordertest::OggInfoClean(target, &log)) << log;
  const recordertest::Decoded decoded = recordertest::DecodeOgg(target);
  ASSERT_TRUE(decoded.ok) << decoded.log;
  EXPECT_EQ(22050, decoded.rate);
  // Two seconds at 22050 Hz are 44100 frames. The tolerance of 441 frames is 20 ms.
  EXPECT_NEAR(2 * 22050, decoded.frames, 22050 / 50);
  // The pitch shows that the samples were really resampled: frames of 44100 Hz merely labelled as
  // 22050 Hz would sound an octave lower, at about 500 Hz.
  EXPECT_NEAR(1000.0, decoded.hz, 10.0);
  EXPECT_EQ(sourceBytes, ReadHostFile(sourceHost));
}

}  // namespace
