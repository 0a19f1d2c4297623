// What every built-in filter promises through the filter interface: the
// table entry and factory, the common part of Process, the chain questions,
// bypass, references and refused loops. Each row is one filter of the table.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "FilterTestSupport.h"
#include "audio/filters/BuiltinFilters.h"
#include "audio/filters/EqFilter.h"
#include "audio/filters/GainFilter.h"
#include "audio/filters/NoiseFilter.h"

namespace {

using namespace filter_test;

// One row carries what the shared tests need to know about a filter. The last three fields switch
// checks on or off or size the buffers, so a wrong entry weakens or breaks tests instead of
// describing the filter.
struct FilterCase {
  std::string name;          // the table's name, also the test name
  std::u16string tableName;  // as the registry finds it
  WAVEFORMATEX format;       // a format the filter accepts
  bool changesLength;        // Control 2 differs from the upstream's answer
  DWORD growth;              // how many times its length a buffer may become
  DWORD strengthId;          // the control that sets its level or strength, or 0
  friend std::ostream& operator<<(std::ostream& os, const FilterCase& c) { return os << c.name; }
};

// Compares the text of the names, not the pointers. An unknown name gives null, which Opened
// passes on as a null filter for the tests to assert on.
CodecFactoryFn FactoryOf(const std::u16string& name) {
  const CodecDescriptor* rows = nullptr;
  int count = 0;
  if (!GetBuiltinFilters(&rows, &count, static_cast<DWORD>(-1))) return nullptr;
  for (int i = 0; i < count; ++i)
    if (name == rows[i].name) return rows[i].factory;
  return nullptr;
}

class FilterContract : public testing::TestWithParam<FilterCase> {
 protected:
  // The caller owns the one reference returned and must release it, usually through a FilterRef.
  // Null means that there was no factory, or that creating or opening failed.
  AudioFilter* Opened() {
    CodecFactoryFn factory = FactoryOf(GetParam().tableName);
    return factory ? CreateOpened(factory, GetParam().format) : nullptr;
  }
  // Switched on (where opening leaves the filter bypassed).
  AudioFilter* Active() {
    AudioFilter* filter = Opened();
    if (filter) filter->Control(kFilterBypass, 0, 0);
    return filter;
  }
};

// AddRef and Release return the new count. The first AddRef answering 2 shows that the factory
// handed out exactly one reference; the Release that answers 0 ends the object, so nothing may
// touch it afterwards.
TEST_P(FilterContract, TableRowCreatesOneReference) {
  const CodecDescriptor* rows = nullptr;
  int count = 0;
  ASSERT_TRUE(GetBuiltinFilters(&rows, &count, 0));
  const CodecDescriptor* row = nullptr;
  for (int i = 0; i < count; ++i)
    if (GetParam().tableName == rows[i].name) row = &rows[i];
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->type, kCodecTypeFilter);
  EXPECT_EQ(row->extensions, nullptr);
  EXPECT_EQ(row->iconId, 0u);

  void* object = nullptr;
  EXPECT_TRUE(row->factory(&object, nullptr, nullptr));
  ASSERT_NE(object, nullptr);
  AudioFilter* filter = static_cast<AudioFilter*>(object);
  EXPECT_EQ(filter->AddRef(), 2);
  EXPECT_EQ(filter->Release(), 1);
  EXPECT_EQ(filter->Release(), 0);
}

// The filter is created but not opened, so this also covers releasing one that has no format yet.
TEST_P(FilterContract, RefusesNullFormat) {
  FilterRef filter(Create(FactoryOf(GetParam().tableName)));
  ASSERT_TRUE(filter);
  EXPECT_FALSE(filter->Open(nullptr));
}

TEST_P(FilterContract, NullBufferFailsAndEmptyBuffersPassWithoutUpstream) {
  FilterRef filter(Active());
  ASSERT_TRUE(filter);
  FakeFilter upstream;
  Link(filter.get(), &upstream);
  EXPECT_FALSE(filter->Process(nullptr));

  BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Three ways to be empty: no length, neither length nor capacity, and a length of 8 without
  // data. They count as success, unlike a null AudioBuffer, and must return before the upstream is
  // asked to run.
  AudioBuffer empty[] = {{bytes, 8, 0}, {bytes, 0, 0}, {nullptr, 8, 8}};
  for (AudioBuffer& buffer : empty) {
    const AudioBuffer before = buffer;
    EXPECT_TRUE(filter->Process(&buffer));
    EXPECT_EQ(buffer.length, before.length);
  }
  EXPECT_EQ(upstream.processCalls, 0);
  const BYTE expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
  // The upstream is declared after the filter and so is destroyed first. Unlinking here makes the
  // filter drop its reference while the upstream still exists; otherwise the FilterRef would later
  // release a dead object.
  filter->SetUpstream(nullptr);
  EXPECT_EQ(upstream.refCount, 1);
}

TEST_P(FilterContract, LengthBeyondCapacityFailsUntouched) {
  FilterRef filter(Active());
  ASSERT_TRUE(filter);
  PcmBuffer pcm(std::vector<int16_t>(64, 12000));
  const std::vector<BYTE> before = pcm.storage;
  // 64 samples make 128 bytes, so the capacity is now 126. The storage itself still has 128, which
  // lets the test compare all of it after the refusal.
  pcm.buffer.capacity = pcm.buffer.length - 2;
  EXPECT_FALSE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.storage, before);
}

// Odd lengths end in the middle of a 16-bit sample. A new filter per length keeps state from one
// round out of the next.
TEST_P(FilterContract, UnevenLengthsStayInsideTheBuffer) {
  for (DWORD length : {1u, 3u, 5u, 7u, 4097u}) {
    FilterRef filter(Active());
    ASSERT_TRUE(filter);
    if (GetParam().strengthId) filter->Control(GetParam().strengthId, 200, 0);
    std::vector<BYTE> bytes(length);
    for (DWORD i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(i * 97 + 31);
    const DWORD spare = 64;
    // The buffer gets room for the largest permitted output plus 64 guard bytes. With growth 2 and
    // length 5 that is 5 + 64 extra bytes, 74 in total: the output may take 10, and the last 64
    // must still hold the 0xA5 fill although the capacity includes them.
    PcmBuffer pcm(bytes, length * (GetParam().growth - 1) + spare);
    ASSERT_TRUE(filter->Process(&pcm.buffer)) << length;
    EXPECT_LE(pcm.buffer.length, length * GetParam().growth) << length;
    const size_t end = pcm.storage.size();
    for (size_t i = end - spare; i < end; ++i) ASSERT_EQ(pcm.storage[i], 0xA5) << length << " at " << i;
  }
}

TEST_P(FilterContract, PassesUpstreamFailureOn) {
  FilterRef filter(Active());
  ASSERT_TRUE(filter);
  FakeFilter upstream;
  upstream.processResult = FALSE;
  Link(filter.get(), &upstream);
  PcmBuffer pcm(std::vector<int16_t>(32, 1000), 64);
  EXPECT_FALSE(filter->Process(&pcm.buffer));
  // Exactly one call: the failure is handed on without a second try.
  EXPECT_EQ(upstream.processCalls, 1);
  filter->SetUpstream(nullptr);
}

// Bypass covers just the filter's own work. The upstream must still run, or switching one filter
// off would silence those before it in the chain. Comparing the whole storage also catches writes
// into the 4000 spare bytes.
TEST_P(FilterContract, BypassedFilterLeavesDataButRunsUpstream) {
  FilterRef filter(Opened());
  ASSERT_TRUE(filter);
  filter->Control(kFilterBypass, 1, 0);
  FakeFilter upstream;
  Link(filter.get(), &upstream);
  std::vector<int16_t> samples;
  for (int i = 0; i < 400; ++i) samples.push_back(static_cast<int16_t>((i % 7 - 3) * 9000));
  PcmBuffer pcm(samples, 4000);
  const std::vector<BYTE> before = pcm.storage;
  const DWORD length = pcm.buffer.length;
  EXPECT_TRUE(filter->Process(&pcm.buffer));
  EXPECT_EQ(pcm.buffer.length, length);
  EXPECT_EQ(pcm.storage, before);
  EXPECT_EQ(upstream.processCalls, 1);
  filter->SetUpstream(nullptr);
}

TEST_P(FilterContract, ChainQuestionsAskTheUpstream) {
  FilterRef filter(Opened());
  ASSERT_TRUE(filter);
  FakeFilter upstream;
  upstream.controlAnswer = 4000;
  Link(filter.get(), &upstream);
  // The question goes up unchanged and the upstream's 4000 comes back. A filter that changes the
  // length may then convert that answer, so its result is not compared here.
  const UINT_PTR output = filter->Control(kFilterOutputBytes, 1000, 0);
  EXPECT_EQ(upstream.lastControlId, kFilterOutputBytes);
  EXPECT_EQ(upstream.lastControlA, 1000u);
  if (!GetParam().changesLength) {
    EXPECT_EQ(output, 4000u);
  }
  // The other direction converts first: a length-changing filter may turn 1000 into another number
  // before asking, but returns the upstream's 4000 as it is. Hence the answer is checked for every
  // row and the forwarded number just for those that keep the length.
  const UINT_PTR input = filter->Control(kFilterInputBytes, 1000, 0);
  EXPECT_EQ(upstream.lastControlId, kFilterInputBytes);
  EXPECT_EQ(input, 4000u);
  if (!GetParam().changesLength) {
    EXPECT_EQ(upstream.lastControlA, 1000u);
  }
  filter->SetUpstream(nullptr);
}

TEST_P(FilterContract, UnknownControlIdsAnswerZero) {
  FilterRef filter(Opened());
  ASSERT_TRUE(filter);
  for (DWORD id : {0u, 1u, 5u, 16u, 22u, 99u, 0xFFFFFFFFu})
    EXPECT_EQ(filter->Control(id, 7, 7), 0u) << id;
}

// Follows the upstream's count: 1 at the start, 2 once linked, 3 because GetUpstream hands out a
// reference that the caller must release, then 2, and 1 again when the filter goes. A raw pointer
// is used because the test itself makes the last Release.
TEST_P(FilterContract, ReleasingTheTailReleasesTheUpstream) {
  FakeFilter upstream;
  AudioFilter* filter = Opened();
  ASSERT_NE(filter, nullptr);
  Link(filter, &upstream);
  EXPECT_EQ(upstream.refCount, 2);
  AudioFilter* got = nullptr;
  filter->GetUpstream(&got);
  EXPECT_EQ(got, &upstream);
  EXPECT_EQ(upstream.refCount, 3);
  got->Release();
  filter->GetUpstream(nullptr);
  EXPECT_EQ(filter->Release(), 0);
  EXPECT_EQ(upstream.refCount, 1);
}

// Link adds a reference before SetUpstream decides, so a refusal must also give that reference
// back: the refused tail goes from 1 to 2 and back to 1.
TEST_P(FilterContract, LinkThatWouldCloseALoopIsRefused) {
  FilterRef head(Opened());
  FilterRef tail(Opened());
  ASSERT_TRUE(head && tail);
  Link(tail.get(), head.get());
  Link(head.get(), tail.get());  // tail already runs head: refused
  AudioFilter* headUpstream = nullptr;
  head->GetUpstream(&headUpstream);
  EXPECT_EQ(headUpstream, nullptr);
  Link(head.get(), head.get());  // nor may a filter run itself
  head->GetUpstream(&headUpstream);
  EXPECT_EQ(headUpstream, nullptr);

  PcmBuffer pcm(std::vector<int16_t>(16, 100), 4096);
  // Returning at all shows that the chain ends at head; in a loop the two filters would call each
  // other without end.
  EXPECT_TRUE(tail->Process(&pcm.buffer));
  tail->SetUpstream(nullptr);
  // Both references are back with their owners: each filter is deleted by
  // its FilterRef (AddressSanitizer reports a leak otherwise).
}

const WAVEFORMATEX kMono = Pcm(8000, 1);
const WAVEFORMATEX kStereo = Pcm(11025, 2);

// The short names become test names, which cannot contain spaces as the table names do. Only the 8
// to 16 bit filter needs growth 2, since a byte becomes two. VoiceActivation and Resample change
// the length too, but must stay within the input's length for these formats.
INSTANTIATE_TEST_SUITE_P(
    Builtin, FilterContract,
    testing::Values(FilterCase{"Pcm16To8", u"168 Audio Filter", kMono, true, 1, 0},
                    FilterCase{"Pcm8To16", u"816 Audio Filter", Pcm(8000, 1, 8), true, 2, 0},
                    FilterCase{"Equalizer", u"Eq Audio Filter", kStereo, false, 1, kEqSetPreamp},
                    FilterCase{"Gain", u"Gain Audio Filter", kStereo, false, 1, kGainSetStrength},
                    FilterCase{"Noise", u"Noise Audio Filter", kMono, false, 1, kNoiseSetLevel},
                    FilterCase{"VoiceActivation", u"VAS Audio Filter", kMono, true, 1, 0},
                    FilterCase{"LevelMeter", u"Volume Audio Filter", kStereo, false, 1, 0},
                    FilterCase{"Resample", u"Resample Audio Filter", kStereo, true, 1, 0}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// The count leaves out the closing zero row, so rows[count] may be read. The table can be walked
// by count or up to the null name. A filter added to the table needs a new count here and a row in
// the cases above.
TEST(BuiltinFilters, TableEndsWithZeroRowAndRefusesNullOutputs) {
  const CodecDescriptor* rows = nullptr;
  int count = 0;
  EXPECT_FALSE(GetBuiltinFilters(nullptr, &count, 0));
  EXPECT_FALSE(GetBuiltinFilters(&rows, nullptr, 0));
  ASSERT_TRUE(GetBuiltinFilters(&rows, &count, 0));
  EXPECT_EQ(count, 8);
  EXPECT_EQ(rows[count].name, nullptr);
  EXPECT_EQ(rows[count].factory, nullptr);
}

}  // namespace
