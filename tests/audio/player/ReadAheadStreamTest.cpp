// The read-ahead ring over scripted inner streams: exact bytes through ring
// wraps and seeks, a stalled inner stream (reader time-out), a failing one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/streams/ReadAheadStream.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/Allocator.h"
#include "support/TestDevice.h"
#include "windows.h"

namespace {

// An in-memory source. Reads can be held at a gate, cut short after
// failAfter bytes (as a file that vanished), or claim more than they got.
class ScriptedStream final : public Stream {
 public:
  explicit ScriptedStream(std::vector<BYTE> bytes) : m_bytes(std::move(bytes)) {
    // The gate is manual-reset and starts open, so reads pass freely until CloseGate, and one
    // OpenGate lets through reads already waiting as well as later ones.
    m_gate = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    m_released = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Auto-reset: a wait on it uses the signal up, unlike m_released, which stays set once the
    // stream has been released.
    m_readEntered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  }
  HANDLE GetHandle() override { return reinterpret_cast<HANDLE>(1); }
  void SetBufferSize(DWORD) override {}
  DWORD Read(void* buffer, DWORD count) override {
    // Signalled before the gate, so a test can learn that a thread is inside Read while that
    // thread is still held there.
    SetEvent(m_readEntered);
    WaitForSingleObject(m_gate, INFINITE);
    ++reads;
    // Testing this first also keeps the subtraction below from wrapping round when the position is
    // at or past failAfter.
    if (m_position >= failAfter) return 0;
    DWORD available = static_cast<DWORD>(m_bytes.size()) - m_position;
    if (failAfter - m_position < available) available = failAfter - m_position;
    const DWORD got = count < available ? count : available;
    memcpy(buffer, m_bytes.data() + m_position, got);
    m_position += got;
    // Only the returned count is inflated; the copy and the position use the true one. An end
    // still answers 0, so a reader that overclaims does not run for ever.
    return got != 0 ? got + overclaim : 0;
  }
  DWORD GetBuffer(const BYTE**, DWORD*) override { return 0; }
  DWORD Write(const void*, DWORD) override { return 0; }
  DWORD Seek(LONG offset, DWORD origin) override {
    // An origin other than kSeekFromStart counts from the current position, kSeekFromEnd included.
    // The ring stream's seeks from the end therefore pass only if it works out the target itself.
    m_position = origin == kSeekFromStart ? offset : m_position + offset;
    return m_position;
  }
  DWORD Tell() override { return m_position; }
  DWORD GetSize() override { return static_cast<DWORD>(m_bytes.size()); }
  BOOL IsEof() override { return m_position >= m_bytes.size(); }
  BOOL Query(DWORD a, DWORD) override { return a == 7; }
  DWORD GetLastError() override { return 0; }
  // Signals without deleting, so a test can still ask afterwards whether the release came. The
  // object stays the test's to destroy, on its stack or with delete.
  void Release() override { SetEvent(m_released); }

  void CloseGate() { ResetEvent(m_gate); }
  void OpenGate() { SetEvent(m_gate); }
  HANDLE ReleasedEvent() const { return m_released; }
  HANDLE ReadEnteredEvent() const { return m_readEntered; }

  // No thread may still be in Read at this point, since Read waits on the gate handle closed here.
  ~ScriptedStream() override {
    CloseHandle(m_gate);
    CloseHandle(m_released);
    CloseHandle(m_readEntered);
  }

  // An absolute position in the source, not a count per read; the default lies beyond the end of
  // these sources.
  DWORD failAfter = 0xFFFFFFFF;
  DWORD overclaim = 0;
  volatile int reads = 0;

 private:
  std::vector<BYTE> m_bytes;
  DWORD m_position = 0;
  HANDLE m_gate;
  HANDLE m_released;
  HANDLE m_readEntered;
};

// The i / 251 term breaks the 256-byte period of i * 7: byte 0 is 0 but byte 256 is 1. Byte 3000
// is 19, so data left over from the previous lap of a 3000-byte ring shows up as a mismatch.
std::vector<BYTE> Pattern(size_t count) {
  std::vector<BYTE> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

constexpr DWORD kBlock = 1000;

std::vector<BYTE> ReadAll(Stream* stream, DWORD chunk) {
  std::vector<BYTE> all;
  std::vector<BYTE> part(chunk);
  for (;;) {
    const DWORD got = stream->Read(part.data(), chunk);
    all.insert(all.end(), part.begin(), part.begin() + got);
    // A short read is taken as the end. When the size is a multiple of chunk, one more read
    // returning 0 ends the loop. A reader time-out would end it too, so callers open the gate
    // first.
    if (got < chunk) return all;
  }
}

}  // namespace

struct RingCase {
  const char* name;
  DWORD block;
  DWORD ring;
  DWORD expected;
};

class RingSize : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingSize, IsTheSmallestWholeNumberOfBlocksAboveTheAskedSize) {
  EXPECT_EQ(GetParam().expected, ReadAheadStream::RingSizeFor(GetParam().block, GetParam().ring));
}

// An exact multiple still gets one more block: 0x40000 is 8 blocks of 32768 and gives 9, and 3000
// gives 4000. Asking for no size gives two blocks, not one. Two blocks of 0x80000000 do not fit in
// a DWORD, and the answer is 0.
INSTANTIATE_TEST_SUITE_P(ReadAheadStream, RingSize,
                         ::testing::Values(RingCase{"Playback", 32768, 0x40000, 0x48000},
                                           RingCase{"NoRingSize", 32768, 0, 65536},
                                           RingCase{"DefaultBlock", 0, 0, 65536},
                                           RingCase{"UnevenSize", 1000, 2500, 3000},
                                           RingCase{"WholeBlocks", 1000, 3000, 4000},
                                           RingCase{"Overlarge", 0x80000000u, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameter is the last argument these tests give Create: true has a filler thread read the
// inner stream, false leaves that to the reader's own calls. Both must deliver the same bytes.
class ReadAheadModes : public ::testing::TestWithParam<bool> {};

TEST_P(ReadAheadModes, DeliversTheSourceExactlyThroughManyRingWraps) {
  // Ten laps of the 3000-byte ring and 123 bytes more, so the source ends inside a block.
  const std::vector<BYTE> source = Pattern(10 * 3000 + 123);
  // Single bytes, a size that does not divide the block, exactly one block, and more than the
  // whole ring holds, which one Read must gather across refills.
  for (DWORD chunk : {1u, 333u, 1000u, 4096u}) {
    ScriptedStream inner(source);
    // The fourth argument says whether the stream owns the inner one. With false, Release must
    // leave inner alone, as it lives on this loop's stack.
    ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 2500, false, GetParam());
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(3000u, stream->RingSize());
    EXPECT_EQ(source, ReadAll(stream, chunk)) << "chunk " << chunk;
    EXPECT_TRUE(stream->IsEof());
    EXPECT_EQ(source.size(), stream->Tell());
    stream->Release();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(inner.ReleasedEvent(), 0)) << "a borrowed inner stays the caller's";
  }
}

TEST_P(ReadAheadModes, GetBufferLendsContiguousBytesUpToTheRingEnd) {
  const std::vector<BYTE> source = Pattern(5000);
  ScriptedStream inner(source);
  ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 2500, false, GetParam());
  ASSERT_NE(nullptr, stream);
  std::vector<BYTE> seen;
  const BYTE* data = nullptr;
  for (;;) {
    // In and out: the most wanted going in, the bytes lent coming out, so it is set afresh for
    // each call. A piece may be shorter than 700, for instance where the ring ends, and only 0
    // means the end.
    DWORD length = 700;
    const DWORD got = stream->GetBuffer(&data, &length);
    if (got == 0) break;
    ASSERT_EQ(got, length);
    ASSERT_LE(got, 700u);
    // Copied before the next call, because the bytes are lent from the ring. The call itself moves
    // the position on; nothing else here does.
    seen.insert(seen.end(), data, data + got);
  }
  EXPECT_EQ(source, seen);
  DWORD length = 0;
  EXPECT_EQ(0u, stream->GetBuffer(nullptr, &length));
  stream->Release();
}

TEST_P(ReadAheadModes, SeeksWithinTheRingAndRereadsOutsideIt) {
  const std::vector<BYTE> source = Pattern(20000);
  ScriptedStream inner(source);
  ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 2500, false, GetParam());
  ASSERT_NE(nullptr, stream);
  BYTE byte = 0;
  // Leaves the position at 1. Each successful step below reads one byte too, so 10 from the
  // current position after the seek to 500 lands on 511.
  ASSERT_EQ(1u, stream->Read(&byte, 1));
  struct Step {
    LONG offset;
    DWORD origin;
    DWORD expected;
  } steps[] = {{500, kSeekFromStart, 500},   {10, kSeekFromCurrent, 511}, {100, kSeekFromStart, 100},
               {-1, kSeekFromEnd, 19999},    {15000, kSeekFromStart, 15000}, {0, kSeekFromEnd, 20000},
               {-5, kSeekFromStart, 0xFFFFFFFF}, {0, 9, 0xFFFFFFFF}};
  for (const Step& step : steps) {
    const DWORD at = stream->Seek(step.offset, step.origin);
    EXPECT_EQ(step.expected, at) << step.offset << " from " << step.origin;
    if (at == 0xFFFFFFFF) continue;
    EXPECT_EQ(at, stream->Tell());
    // Seeking exactly to the end is allowed: it succeeds, and the next read gives 0.
    if (at < source.size()) {
      ASSERT_EQ(1u, stream->Read(&byte, 1));
      EXPECT_EQ(source[at], byte) << "at " << at;
    } else {
      EXPECT_EQ(0u, stream->Read(&byte, 1));
      EXPECT_TRUE(stream->IsEof());
    }
  }
  EXPECT_TRUE(stream->Query(7, 0)) << "questions go to the inner stream";
  EXPECT_EQ(0u, stream->Write("x", 1));
  stream->Release();
}

TEST_P(ReadAheadModes, AShortReadOfTheInnerStreamEndsTheSource) {
  const std::vector<BYTE> source = Pattern(9000);
  ScriptedStream inner(source);
  // Four whole blocks and 321 bytes. GetSize still answers 9000, so the end must be recognised
  // from the short read and not from the size.
  inner.failAfter = 4321;  // the file went away here
  ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 2500, false, GetParam());
  ASSERT_NE(nullptr, stream);
  const std::vector<BYTE> got = ReadAll(stream, 512);
  EXPECT_EQ(std::vector<BYTE>(source.begin(), source.begin() + 4321), got);
  EXPECT_TRUE(stream->IsEof());
  stream->Release();
}

TEST_P(ReadAheadModes, AnInnerStreamThatClaimsTooMuchIsHeldToItsBlock) {
  ScriptedStream inner(Pattern(3500));
  inner.overclaim = 100000;
  ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 2500, false, GetParam());
  ASSERT_NE(nullptr, stream);
  const std::vector<BYTE> got = ReadAll(stream, 700);
  // Four reads give data: three blocks of 1000 and then 500, the last claimed as 100500. Held to
  // the block, each counts as 1000 at most. The tail of the fourth block is not source data, so
  // sizes are checked and contents are not.
  EXPECT_LE(got.size(), 4000u);
  EXPECT_EQ(0u, got.size() % kBlock) << "whole blocks only";
  stream->Release();
}

INSTANTIATE_TEST_SUITE_P(ReadAheadStream, ReadAheadModes, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Threaded" : "OnReaderThread"); });

TEST(ReadAheadStream, ReaderGivesUpOnAStalledSourceAndGoesOnWhenItMoves) {
  const std::vector<BYTE> source = Pattern(6000);
  ScriptedStream* inner = new ScriptedStream(source);
  // Closed before Create, so that even the filler's first read stalls.
  inner->CloseGate();
  ReadAheadStream* stream = ReadAheadStream::Create(inner, kBlock, 2500, true, true, 50);
  ASSERT_NE(nullptr, stream);
  BYTE bytes[100];
  // Here 0 means a time-out, not the end. The stream must not remember it as the end, or the full
  // read below would come back empty.
  EXPECT_EQ(0u, stream->Read(bytes, sizeof bytes)) << "no data within the reader's wait";
  inner->OpenGate();
  EXPECT_EQ(source, ReadAll(stream, 100)) << "the stall lost nothing";
  stream->Release();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inner->ReleasedEvent(), 0)) << "an owned inner is released";
  delete inner;
}

TEST(ReadAheadStream, ReleaseLeavesAStuckFillerToFreeTheStreamWhenItsReadEnds) {
  ScriptedStream* inner = new ScriptedStream(Pattern(6000));
  inner->CloseGate();
  ReadAheadStream* stream = ReadAheadStream::Create(inner, kBlock, 2500, true, true, 20);
  ASSERT_NE(nullptr, stream);
  // Without this wait, Release could come before the filler has entered Read, and the case of a
  // stuck filler would not be tested.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inner->ReadEnteredEvent(), 10000));
  stream->Release();  // gives up waiting for the filler
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(inner->ReleasedEvent(), 0)) << "still in use by the filler";
  inner->OpenGate();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(inner->ReleasedEvent(), 10000)) << "the filler freed the stream";
  // Only after the wait above, because until then the filler is still working inside this object.
  delete inner;
}

TEST(ReadAheadStream, SetBufferSizeDropsTheRingAndReadsOnFromTheInnerStream) {
  const std::vector<BYTE> source = Pattern(8000);
  ScriptedStream inner(source);
  // Without a filler thread the amount read ahead is certain: the 10-byte read fetches one block.
  // A filler could have gone further, and the position checked below would vary.
  ReadAheadStream* stream = ReadAheadStream::Create(&inner, kBlock, 0, false, false);
  ASSERT_NE(nullptr, stream);
  BYTE bytes[10];
  ASSERT_EQ(10u, stream->Read(bytes, 10));  // one block buffered, 10 consumed
  stream->SetBufferSize(5000);
  // 5000 is a whole number of blocks, so the ring gets a sixth.
  EXPECT_EQ(6000u, stream->RingSize());
  // The position jumps from 10 to where the inner stream stands; the 990 unread bytes are not
  // fetched again.
  EXPECT_EQ(1000u, stream->Tell()) << "the rest of the dropped block is skipped";
  ASSERT_EQ(10u, stream->Read(bytes, 10));
  EXPECT_EQ(0, memcmp(bytes, source.data() + 1000, 10));
  stream->Release();
}

TEST(ReadAheadStream, OpensPathsThroughTheFactory) {
  // Two blocks of 32768 and 4464 bytes, so the file ends in a partial block.
  const std::vector<BYTE> source = Pattern(70000);
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\a.bin"),
                                             std::string(source.begin(), source.end())));
  for (DWORD block : {0u, 32768u}) {
    Stream* stream = nullptr;
    ASSERT_EQ(0, OpenReadStream(&stream, u"\\a.bin", block, 0x40000, TRUE));
    EXPECT_EQ(source.size(), stream->GetSize());
    EXPECT_EQ(source, ReadAll(stream, 5000));
    const BYTE* data = nullptr;
    DWORD length = 0;
    EXPECT_EQ(0u, stream->GetBuffer(&data, &length)) << "at the end, or not a ring";
    stream->Release();
  }
  // A non-null start value, so the check for nullptr shows that a failed open clears the pointer.
  Stream* stream = reinterpret_cast<Stream*>(1);
  EXPECT_EQ(-1, OpenReadStream(&stream, u"\\missing.bin", 32768, 0x40000, TRUE));
  EXPECT_EQ(nullptr, stream);
}

// The ring comes from the program's allocator; a stream made without one
// fails instead of making an allocator nobody frees.
TEST(ReadAheadStream, WithoutTheProgramsAllocatorNoStreamIsMade) {
  DestroyAllocator();
  ScriptedStream inner(Pattern(100));
  EXPECT_EQ(nullptr, ReadAheadStream::Create(&inner, kBlock, 0, false, true));
  EXPECT_EQ(nullptr, TheAllocator);
  // Put back for the tests that run after this one in the same process.
  ASSERT_TRUE(CreateAllocator());
}
