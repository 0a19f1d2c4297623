// The independent checkers of the tests: the vorbis-tools (ogginfo, oggdec),
// mpg123 and sox read what the encoders wrote. Also a walker over Ogg page headers,
// which looks only at the framing, never at the Vorbis data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace oggtest {

// What ogginfo says about a file.
struct OggInfo {
  int exitCode = -1;
  std::string text;
  int channels = 0;
  long rate = 0;
  double nominalKbps = 0;
  uint32_t serial = 0;
  std::vector<std::string> comments;
  // Only warnings and errors; a well-formed finished stream has none.
  std::vector<std::string> problems;
  bool ended = false;  // it saw the stream's last page
};
OggInfo RunOggInfo(const std::string& oggPath);

// PCM that oggdec decoded from a file (16-bit).
struct Decoded {
  bool ok = false;
  std::string log;
  int channels = 0;
  long rate = 0;
  std::vector<int16_t> samples;  // interleaved
  std::string wavPath;
  size_t Frames() const { return channels ? samples.size() / channels : 0; }
};
Decoded DecodeWithOggdec(const std::string& oggPath);
// The same from an MP3 file, decoded by mpg123 (gapless, as it does by default).
Decoded DecodeWithMpg123(const std::string& mp3Path);
// A 16-bit WAV file as it is.
Decoded ReadWave(const std::string& wavPath);

// sox's rough frequency of the first channel of a WAV file in Hz; 0 when sox failed.
double MeasureFrequencyWithSox(const std::string& wavPath);

// One Ogg page as its header states it.
struct Page {
  size_t offset = 0;
  size_t size = 0;  // header and body
  uint8_t flags = 0;
  int64_t granule = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;
  bool Eos() const { return flags & 4; }
};
// The whole pages at the start of bytes; stops at the first incomplete or
// foreign data. wholeBytes = bytes covered by the pages.
std::vector<Page> WalkPages(const std::string& bytes, size_t* wholeBytes = nullptr);

// Interleaved 16-bit little-endian sine PCM.
std::string SinePcm(long rate, int channels, double seconds, double hz, double amplitude = 0.5);
// Interleaved 16-bit white noise from a fixed seed: it compresses badly, so
// that a few seconds fill many pages.
std::string NoisePcm(long rate, int channels, double seconds);

std::string RunCommand(const std::string& commandLine, int* exitCode);

}  // namespace oggtest
