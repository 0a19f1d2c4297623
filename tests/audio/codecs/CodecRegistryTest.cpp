/*
 * Drives a codec registry through the life of plug-in libraries, from registration in the formats
 * key to unloading. Tests first put libraries and registrations on the test device, then load a
 * registry from them, because the registrations are read at load time. Look-ups work from those
 * rows alone; a create call by name or file extension is what brings the library in and refreshes
 * its rows. Objects the tests create are released before the registry, whose last Release unloads
 * the libraries.
 */
#include "audio/codecs/CodecRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "audio/filters/BuiltinFilters.h"
#include "audio/streams/StreamFactory.h"
#include "support/TestDevice.h"
#include "support/TestPlugins.h"

using testing_support::InstallOggPlugin;
using testing_support::InstallWavPlugin;
using testing_support::kNoValue;
using testing_support::RegisterComponent;

namespace {

// A registry loaded as the engine loads it: the formats key, then the
// built-in filters.
class LoadedRegistry {
 public:
  // A constructor cannot contain a fatal gtest assertion, so a failed load is recorded with EXPECT
  // and the test runs on to its own checks.
  LoadedRegistry() : m_registry(CreateCodecRegistry()) {
    EXPECT_TRUE(m_registry->Load(GetFormatsKeyPath(), GetBuiltinFilters));
  }
  ~LoadedRegistry() {
    // The pointer is null after ReleaseNow, so the reference is given back once either way.
    if (m_registry)
      m_registry->Release();
  }
  CodecRegistry* operator->() const { return m_registry; }
  // Ends the registry inside the test body, so that the test can look at which modules are still
  // loaded. The registry must not be used through operator-> afterwards, as that returns null.
  void ReleaseNow() {
    m_registry->Release();
    m_registry = nullptr;
  }

 private:
  CodecRegistry* m_registry;
};

bool IsLoaded(const std::u16string& devicePath) {
  // GetModuleHandleW takes no reference on the module, so asking does not keep a library loaded
  // and disturb the later checks.
  return GetModuleHandleW(devicePath.c_str()) != nullptr;
}

// Pcm(2, 22050, 16) gives a block alignment of 2 * 16 / 8 = 4 bytes and 22050 * 4 = 88200 bytes
// per second.
FormatBlock Pcm(WORD channels, DWORD rate, WORD bits) {
  FormatBlock block{};
  block.format.wFormatTag = WAVE_FORMAT_PCM;
  block.format.nChannels = channels;
  block.format.nSamplesPerSec = rate;
  block.format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  // Uses the block alignment stored just above, so the two assignments have to stay in this order.
  block.format.nAvgBytesPerSec = rate * block.format.nBlockAlign;
  block.format.wBitsPerSample = bits;
  block.format.cbSize = kFormatBlockCbSize;
  return block;
}

// Encodes pcm with the registry's "WAV encoder" into a device file.
bool EncodeWav(CodecRegistry* registry, const WCHAR* path, const FormatBlock& format, std::string pcm) {
  Encoder* encoder = nullptr;
  if (!registry->CreateEncoder(&encoder, nullptr, u"WAV encoder"))
    return false;
  Stream* writer = nullptr;
  // OpenWriter reports success as 0, unlike the encoder calls below, which return true.
  bool done = OpenWriter(&writer, path, 4096, 0, nullptr) == 0;
  if (done) {
    // Capacity and filled length are both the whole size: the encoder gets one full buffer. pcm is
    // taken by value because AudioBuffer needs a pointer to writable bytes.
    AudioBuffer buffer{reinterpret_cast<BYTE*>(&pcm[0]), static_cast<DWORD>(pcm.size()),
                       static_cast<DWORD>(pcm.size())};
    // The calls depend on each other in this order, and the first failure skips the rest. The
    // writer has to stay open until Finish has returned.
    done = encoder->Open(writer, &format) && encoder->Encode(&buffer) && encoder->Finish();
    writer->Release();
  }
  encoder->Release();
  return done;
}

// Byte i is i * 7 + i / 256, cut to eight bits. The second term makes neighbouring 256-byte blocks
// differ: byte 0 is 0, while byte 256 is 1792 + 1, which leaves 1. Without it a copy shifted by
// 256 bytes would compare equal.
std::string Ramp(size_t bytes) {
  std::string pcm(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i)
    pcm[i] = static_cast<char>(i * 7 + i / 256);
  return pcm;
}

}  // namespace

TEST(CodecRegistry, LoadsTheOggPluginOnFirstUseAndFreesItWithTheRegistry) {
  const std::u16string dll = InstallOggPlugin();
  ASSERT_FALSE(dll.empty());
  LoadedRegistry registry;
  CodecInfo info;
  int index = -1;
  ASSERT_TRUE(registry->FindByName(u"OGG encoder", &info, &index));
  EXPECT_EQ(info.type, kCodecTypeEncoder);
  // An index of 0 or more ties the row to a registered library; built-in components carry -1. The
  // factory is still absent because no library has been loaded to supply it.
  EXPECT_GE(info.moduleIndex, 0);
  EXPECT_FALSE(info.hasFactory);
  EXPECT_FALSE(IsLoaded(dll)) << "look-ups load nothing";

  Encoder* encoder = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"OGG encoder"));
  ASSERT_NE(encoder, nullptr);
  EXPECT_EQ(encoder->Control(kEncoderQualityLevels, 0, 0), 5);
  EXPECT_TRUE(IsLoaded(dll));
  encoder->Release();

  Encoder* byExtension = nullptr;
  // With no name given, the extension of the path selects the encoder, and "OGG" has to match the
  // registered "ogg".
  EXPECT_TRUE(registry->CreateEncoder(&byExtension, u"\\My Documents\\talk.OGG", nullptr));
  ASSERT_NE(byExtension, nullptr);
  byExtension->Release();

  // Both encoders are already released. Their code lives in the library, so none may be left when
  // the registry unloads it.
  registry.ReleaseNow();
  EXPECT_FALSE(IsLoaded(dll)) << "the last Release frees the libraries";
}

TEST(CodecRegistry, TakesExtensionsAndIconFromTheLibraryOnceLoaded) {
  const std::u16string dll = InstallOggPlugin();
  // Replaces the plug-in's own registration with extensions and an icon that the library itself
  // does not report, so the checks can tell which source a value came from.
  ASSERT_TRUE(RegisterComponent({u"OGG encoder", dll.c_str(), u"OGG encoder", u"oga;ogx", 4, 7}));
  LoadedRegistry registry;
  CodecInfo info;
  ASSERT_TRUE(registry->FindByName(u"OGG encoder", &info, nullptr));
  EXPECT_EQ(std::u16string(info.extensions), u"oga");
  // The semicolon list is stored as consecutive terminated strings: "oga" fills places 0 to 2, its
  // terminator is at 3, and "ogx" starts at 4.
  EXPECT_EQ(std::u16string(info.extensions + 4), u"ogx");
  EXPECT_EQ(info.iconId, 7u);

  Encoder* encoder = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"OGG encoder"));
  encoder->Release();
  ASSERT_TRUE(registry->FindByName(u"OGG encoder", &info, nullptr));
  EXPECT_EQ(std::u16string(info.extensions), u"ogg");
  // A second terminator directly after "ogg" ends the list, so nothing of the longer registered
  // list remains behind it.
  EXPECT_EQ(info.extensions[4], 0);
  EXPECT_EQ(info.iconId, 0u);
  EXPECT_TRUE(info.hasFactory);
}

TEST(CodecRegistry, WavPluginRoundTripsThroughEncoderAndDecoder) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  LoadedRegistry registry;
  const FormatBlock format = Pcm(2, 22050, 16);
  // 44100 bytes at 88200 bytes per second is the 500 ms expected below.
  const std::string pcm = Ramp(22050 * 2);  // half a second of 4-byte frames
  ASSERT_TRUE(EncodeWav(registry.operator->(), u"\\take.wav", format, pcm));

  MediaInfo info;
  ASSERT_TRUE(registry->ReadMediaInfo(u"\\take.wav", &info));
  EXPECT_EQ(info.format.nChannels, 2);
  EXPECT_EQ(info.format.nSamplesPerSec, 22050u);
  EXPECT_EQ(info.format.wBitsPerSample, 16);
  EXPECT_EQ(info.durationMs, 500u);

  Stream* input = nullptr;
  ASSERT_EQ(OpenFileStream(&input, u"\\take.wav", TRUE), 0);
  Decoder* decoder = nullptr;
  ASSERT_TRUE(registry->CreateDecoder(&decoder, u"\\TAKE.WAV", nullptr)) << "extensions match in any case";
  MediaInfo opened{};
  ASSERT_TRUE(decoder->Open(input, &opened));
  std::string decoded;
  // 1000 bytes hold 250 whole frames of 4 bytes. The data is 44100 bytes long and no multiple of
  // that, so the loop also covers a shorter last block.
  std::vector<BYTE> block(1000);
  for (;;) {
    // The length goes in as 0 and is set by Read, so the buffer is described afresh for each pass.
    AudioBuffer buffer{block.data(), static_cast<DWORD>(block.size()), 0};
    if (!decoder->Read(&buffer))
      break;
    EXPECT_EQ(buffer.length % 4, 0u) << "whole sample frames only";
    decoded.append(reinterpret_cast<char*>(block.data()), buffer.length);
  }
  EXPECT_EQ(decoded, pcm);
  EXPECT_EQ(decoder->GetPosition(kPositionMilliseconds), 500u);

  // The decoder has reached the end of the data here, so this also shows that seeking back makes
  // it readable again.
  ASSERT_EQ(decoder->Seek(200, kPositionMilliseconds), 0);
  EXPECT_EQ(decoder->GetPosition(kPositionMilliseconds), 200u);
  AudioBuffer buffer{block.data(), 8, 0};
  ASSERT_TRUE(decoder->Read(&buffer));
  // 200 ms is a fifth of a second, so the data resumes at byte 88200 / 5 = 17640, which is frame
  // 4410. Eight bytes are two frames.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data()), 8), pcm.substr(88200 / 5, 8));
  // The decoder reads from the stream, so it is released first.
  decoder->Release();
  input->Release();
}

TEST(CodecRegistry, ReadMediaInfoFailsCleanlyForMissingFilesAndUnknownTypes) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  LoadedRegistry registry;
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\notes.txt"), "text"));
  // The extension has a decoder here, unlike that of notes.txt, so this failure comes from the
  // content and not from the look-up.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\broken.wav"), "RIFF\x04\0\0\0WAVE"));
  MediaInfo info;
  EXPECT_FALSE(registry->ReadMediaInfo(u"\\missing.wav", &info));
  EXPECT_FALSE(registry->ReadMediaInfo(u"\\notes.txt", &info));
  EXPECT_FALSE(registry->ReadMediaInfo(u"\\broken.wav", &info));
  EXPECT_FALSE(registry->ReadMediaInfo(nullptr, &info));
}

TEST(CodecRegistry, NamesMatchExactlyAndByType) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  LoadedRegistry registry;
  // A made-up non-null value: only if the registry clears the output on failure can the check for
  // null succeed.
  Encoder* encoder = reinterpret_cast<Encoder*>(1);
  EXPECT_FALSE(registry->CreateEncoder(&encoder, nullptr, u"wav encoder"));
  EXPECT_EQ(encoder, nullptr);
  EXPECT_FALSE(registry->CreateEncoder(&encoder, nullptr, u"wav")) << "a decoder's name makes no encoder";
  Decoder* decoder = nullptr;
  EXPECT_FALSE(registry->CreateDecoder(&decoder, u"\\a.mp3", nullptr));
  // With neither a path nor a name there is nothing to select by; the next call has a usable path
  // but nowhere to put the result.
  EXPECT_FALSE(registry->CreateDecoder(&decoder, nullptr, nullptr));
  EXPECT_FALSE(registry->CreateDecoder(nullptr, u"\\a.wav", nullptr));
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"WAV encoder"));
  encoder->Release();
}

TEST(CodecRegistry, CreatesEveryBuiltInFilterWithoutALibrary) {
  LoadedRegistry registry;
  const CodecDescriptor* table = nullptr;
  int count = 0;
  ASSERT_TRUE(GetBuiltinFilters(&table, &count, 0));
  // No plug-in is installed in this test, so the built-in table accounts for every row.
  EXPECT_EQ(registry->GetCount(), count);
  for (int i = 0; i < count; ++i) {
    AudioFilter* filter = nullptr;
    EXPECT_TRUE(registry->CreateFilter(&filter, table[i].name)) << i;
    ASSERT_NE(filter, nullptr);
    filter->Release();
  }
  AudioFilter* filter = nullptr;
  // The name differs from a built-in one only in case, which is enough to miss it.
  EXPECT_FALSE(registry->CreateFilter(&filter, u"eq audio filter"));
  EXPECT_FALSE(registry->CreateFilter(&filter, nullptr));
}

TEST(CodecRegistry, RegisteredBuiltInNameUsesTheBuiltInFilter) {
  ASSERT_TRUE(RegisterComponent({u"eq", u"\\Windows\\noeq.dll", u"Eq Audio Filter", u"", 1}));
  LoadedRegistry registry;
  CodecInfo info;
  ASSERT_TRUE(registry->FindByName(u"Eq Audio Filter", &info, nullptr));
  // The built-in row wins over the registration, and -1 says that no library stands behind it.
  EXPECT_EQ(info.moduleIndex, -1);
  AudioFilter* filter = nullptr;
  ASSERT_TRUE(registry->CreateFilter(&filter, u"Eq Audio Filter")) << "the missing library is never loaded";
  filter->Release();
}

TEST(CodecRegistry, EntriesOutOfRangeAreZeroed) {
  LoadedRegistry registry;
  CodecInfo info;
  ASSERT_TRUE(registry->GetEntry(&info, 0));
  EXPECT_NE(info.name[0], 0);
  // The two nearest indexes outside the valid range of 0 to count - 1. info still holds row 0 from
  // the call above, so the empty name and type show that the failing call cleared it.
  for (int index : {-1, registry->GetCount()}) {
    EXPECT_FALSE(registry->GetEntry(&info, index));
    EXPECT_EQ(info.name[0], 0);
    EXPECT_EQ(info.type, 0u);
  }
  // Any value other than -1 will do; it shows that a failed search overwrites the index.
  int found = 5;
  EXPECT_FALSE(registry->FindByName(u"nothing", &info, &found));
  EXPECT_EQ(found, -1);
  EXPECT_FALSE(registry->FindByExtension(u"ogg", kCodecTypeEncoder, nullptr, &found));
  EXPECT_EQ(found, -1);
}

// Registrations missing a required value add no component.
struct IncompleteRegistration {
  const char* name;
  testing_support::PluginRegistration registration;
  // Whether a look-up by name finds the component once the registry is loaded.
  bool added;
};

// gtest finds this by argument type and prints the row's name in place of its raw bytes.
void PrintTo(const IncompleteRegistration& row, std::ostream* out) {
  *out << row.name;
}

class CodecRegistryRegistration : public testing::TestWithParam<IncompleteRegistration> {};

TEST_P(CodecRegistryRegistration, AddsOnlyCompleteRegistrations) {
  // Writing an incomplete registration succeeds; it is the load that must pass over it. No library
  // has to exist at the path, because look-ups by name do not load one.
  ASSERT_TRUE(RegisterComponent(GetParam().registration));
  LoadedRegistry registry;
  EXPECT_EQ(registry->FindByName(u"X encoder", nullptr, nullptr), GetParam().added);
}

// A null string or kNoValue leaves that value out of the registration. Of the values varied here
// only the icon is optional.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecRegistryRegistration,
    testing::Values(IncompleteRegistration{"Complete", {u"x", u"\\x.dll", u"X encoder", u"x", 4}, true},
                    IncompleteRegistration{"NoIcon", {u"x", u"\\x.dll", u"X encoder", u"x", 4, kNoValue}, true},
                    IncompleteRegistration{"NoDll", {u"x", nullptr, u"X encoder", u"x", 4}, false},
                    IncompleteRegistration{"NoName", {u"x", u"\\x.dll", nullptr, u"x", 4}, false},
                    IncompleteRegistration{"NoExt", {u"x", u"\\x.dll", u"X encoder", nullptr, 4}, false},
                    IncompleteRegistration{"NoCodec", {u"x", u"\\x.dll", u"X encoder", u"x", kNoValue}, false}),
    [](const testing::TestParamInfo<IncompleteRegistration>& info) { return std::string(info.param.name); });

TEST(CodecRegistry, RegistrationsOfOneLibraryShareItWhateverTheCase) {
  const std::u16string dll = InstallWavPlugin();
  ASSERT_FALSE(dll.empty());
  std::u16string upper = dll;
  // Raises ASCII letters only: 'a' is 97 and becomes 65, 'A'.
  for (char16_t& c : upper)
    c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  // Overwrites the encoder's registration with the upper-case path while the decoder keeps the
  // path as installed, so one library is registered under two spellings.
  ASSERT_TRUE(RegisterComponent({u"WAV encoder", upper.c_str(), u"WAV encoder", u"wav", 4}));
  LoadedRegistry registry;
  CodecInfo decoder;
  CodecInfo encoder;
  ASSERT_TRUE(registry->FindByName(u"wav", &decoder, nullptr));
  ASSERT_TRUE(registry->FindByName(u"WAV encoder", &encoder, nullptr));
  EXPECT_EQ(decoder.moduleIndex, encoder.moduleIndex);

  Encoder* created = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&created, nullptr, u"WAV encoder"));
  created->Release();
  ASSERT_TRUE(registry->FindByName(u"wav", &decoder, nullptr));
  EXPECT_TRUE(decoder.hasFactory) << "one load binds every component of the library";
}

TEST(CodecRegistry, UnregisteredComponentsOfALoadedLibraryBecomeVisible) {
  const std::u16string dll = InstallWavPlugin();
  // Leaves the library and its decoder registered. The encoder is then known only to the library
  // itself, so it cannot be found before a load.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"\\Software\\Tarvo\\Formats\\WAV encoder"), ERROR_SUCCESS);
  LoadedRegistry registry;
  const int before = registry->GetCount();
  EXPECT_FALSE(registry->FindByName(u"WAV encoder", nullptr, nullptr));
  Decoder* decoder = nullptr;
  ASSERT_TRUE(registry->CreateDecoder(&decoder, u"\\a.wav", nullptr));
  decoder->Release();
  // The decoder request loaded the library, which offers two components. The decoder already had a
  // row, so exactly one is added.
  EXPECT_EQ(registry->GetCount(), before + 1);
  Encoder* encoder = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"WAV encoder"));
  encoder->Release();
}

TEST(CodecRegistry, BrokenLibrariesFailCreationAndLeaveTheRestWorking) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\Windows\\garbage.dll"), "not a library"));
  const std::u16string bare = testing_support::CopyLibraryToDevice(
      std::string(VOCEL_BUILD_DIR) + "/tests/helpers/bareplugin.dll", u"\\Windows", u"bare.dll");
  ASSERT_FALSE(bare.empty());
  const std::u16string broken = testing_support::CopyLibraryToDevice(
      std::string(VOCEL_BUILD_DIR) + "/tests/helpers/brokenformats.dll", u"\\Windows", u"broken.dll");
  ASSERT_FALSE(broken.empty());
  ASSERT_TRUE(RegisterComponent({u"d", broken.c_str(), u"Broken encoder", u"brk", 4}));
  ASSERT_TRUE(RegisterComponent({u"a", u"\\Windows\\missing.dll", u"Missing encoder", u"mis", 4}));
  ASSERT_TRUE(RegisterComponent({u"b", u"\\Windows\\garbage.dll", u"Garbage encoder", u"gar", 4}));
  ASSERT_TRUE(RegisterComponent({u"c", bare.c_str(), u"Bare encoder", u"bar", 4}));
  LoadedRegistry registry;
  const int rowsBefore = registry->GetCount();
  // "Bare encoder" is asked for twice because its library stays loaded after the first failure;
  // the second request takes the path of a library that is already present.
  for (const char16_t* name : {u"Missing encoder", u"Garbage encoder", u"Bare encoder", u"Bare encoder",
                               u"Broken encoder"}) {
    Encoder* encoder = reinterpret_cast<Encoder*>(1);
    EXPECT_FALSE(registry->CreateEncoder(&encoder, nullptr, name));
    EXPECT_EQ(encoder, nullptr);
  }
  EXPECT_TRUE(IsLoaded(bare)) << "a library without the export stays loaded";
  EXPECT_EQ(registry->GetCount(), rowsBefore);
  Encoder* encoder = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"WAV encoder"));
  encoder->Release();

  // A library that could not be loaded is tried again at the next request.
  ASSERT_FALSE(testing_support::CopyLibraryToDevice(std::string(VOCEL_BUILD_DIR) + "/tests/helpers/wavplugin.dll",
                                                    u"\\Windows", u"missing.dll")
                   .empty());
  // The file now at this path is a copy of the WAV plug-in, which has no component called "Missing
  // encoder".
  EXPECT_FALSE(registry->CreateEncoder(&encoder, nullptr, u"Missing encoder"))
      << "the library loads but does not offer that component";
  EXPECT_TRUE(IsLoaded(u"\\Windows\\missing.dll"));
}

TEST(CodecRegistry, FirstRegistrationOfADuplicateNameWins) {
  const std::u16string first = InstallWavPlugin();
  const std::u16string second = testing_support::CopyLibraryToDevice(
      std::string(VOCEL_BUILD_DIR) + "/tests/helpers/wavplugin.dll", u"\\Windows", u"otherwav.dll");
  ASSERT_FALSE(second.empty());
  // A second key with the same component name but another library. If this registration won, the
  // second library would be the one loaded below.
  ASSERT_TRUE(RegisterComponent({u"zz", second.c_str(), u"WAV encoder", u"wav", 4}));
  LoadedRegistry registry;
  Encoder* encoder = nullptr;
  ASSERT_TRUE(registry->CreateEncoder(&encoder, nullptr, u"WAV encoder"));
  encoder->Release();
  EXPECT_TRUE(IsLoaded(first));
  EXPECT_FALSE(IsLoaded(second));
}

TEST(CodecRegistry, ThreadsCreatingAtOnceLoadTheLibraryOnce) {
  const std::u16string dll = InstallWavPlugin();
  LoadedRegistry registry;
  CodecRegistry* shared = registry.operator->();
  std::vector<std::thread> threads;
  // One slot per thread, so the threads count without a lock; the slots are read after the joins.
  std::vector<int> failures(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([shared, t, &failures] {
      for (int i = 0; i < 50; ++i) {
        Encoder* encoder = nullptr;
        Decoder* decoder = nullptr;
        CodecInfo info;
        // Every thread asks for both components, so the first requests can race to load the same
        // library while GetEntry reads the rows that the load updates.
        if (!shared->CreateEncoder(&encoder, nullptr, u"WAV encoder") ||
            !shared->CreateDecoder(&decoder, u"\\x.wav", nullptr) || !shared->GetEntry(&info, 0)) {
          ++failures[t];
          continue;
        }
        encoder->Release();
        decoder->Release();
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < 6; ++t)
    EXPECT_EQ(failures[t], 0) << t;
  HMODULE module = GetModuleHandleW(dll.c_str());
  ASSERT_NE(module, nullptr);
  // One reference from the registry: a single FreeLibrary unloads it.
  registry.ReleaseNow();
  // Had two threads each loaded the library, its reference count would be above one and it would
  // still be present here.
  EXPECT_FALSE(IsLoaded(dll));
}

// Decoders may parse a header in place through Stream::GetBuffer, which
// only the read-ahead stream offers.
TEST(CodecRegistry, ReadMediaInfoLendsTheHeaderToDecodersThatParseItInPlace) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  LoadedRegistry registry;
  // 16000 bytes of 16-bit mono at 8000 Hz last 1000 ms, the duration expected below.
  ASSERT_TRUE(EncodeWav(registry.operator->(), u"\\take.wav", Pcm(1, 8000, 16), Ramp(8000 * 2)));
  // The same bytes under another extension, so that a different decoder is chosen for them.
  ASSERT_TRUE(testing_support::WriteHostFile(testing_support::HostPath("\\take.lwav"),
                                             testing_support::ReadHostFile(testing_support::HostPath("\\take.wav"))));
  MediaInfo info;
  ASSERT_TRUE(registry->ReadMediaInfo(u"\\take.lwav", &info));
  EXPECT_EQ(info.format.nSamplesPerSec, 8000u);
  EXPECT_EQ(info.durationMs, 1000u);
}

namespace {

struct ExtensionCase {
  const char* name;
  const char16_t* path;
  bool found;
};

void PrintTo(const ExtensionCase& row, std::ostream* out) { *out << row.name; }

class DecoderByPath : public testing::TestWithParam<ExtensionCase> {};

// An address's query or fragment is no part of its extension; a file's
// name is taken as it stands.
TEST_P(DecoderByPath, FindsTheDecoderOfTheExtension) {
  ASSERT_FALSE(InstallWavPlugin().empty());
  LoadedRegistry registry;
  Decoder* decoder = nullptr;
  // The BOOL is compared with FALSE to make it a bool that can be set against the expected one.
  EXPECT_EQ(registry->CreateDecoder(&decoder, GetParam().path, nullptr) != FALSE, GetParam().found);
  EXPECT_EQ(decoder != nullptr, GetParam().found);
  if (decoder)
    decoder->Release();
}

// For an address the text from '?' or '#' on is dropped before the extension is taken:
// "a.mp3?as=.wav" leaves "a.mp3", and "live?f=a.wav" leaves "live" with no extension. For a file
// both characters stay, so "a.wav?" has the extension "wav?", which no decoder has.
INSTANTIATE_TEST_SUITE_P(
    CodecRegistry, DecoderByPath,
    testing::Values(ExtensionCase{"File", u"\\a.wav", true},
                    ExtensionCase{"Address", u"http://host/a.wav", true},
                    ExtensionCase{"AddressWithQuery", u"http://host/a.wav?x=1", true},
                    ExtensionCase{"AddressWithFragment", u"HTTP://host/a.WAV#t=5", true},
                    ExtensionCase{"DotInTheQuery", u"http://host/a.wav?name=b.mp3", true},
                    ExtensionCase{"QueryNamesAnotherType", u"http://host/a.mp3?as=.wav", false},
                    ExtensionCase{"AddressWithoutExtension", u"http://host/live?f=a.wav", false},
                    ExtensionCase{"FileNameWithHash", u"\\a#1.wav", true},
                    ExtensionCase{"FileWhoseExtensionHoldsAQuestionMark", u"\\a.wav?", false}),
    [](const testing::TestParamInfo<ExtensionCase>& info) { return std::string(info.param.name); });

}  // namespace
