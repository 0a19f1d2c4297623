/*
 * Runs outside audio tools on files, turns their printed text or WAVE output into structures, and
 * makes test signals. RunCommand is the one way to a tool: RunOggInfo and the sox measurement pick
 * lines from the text it returns, while the two decoders read back the WAVE file the tool wrote.
 * WalkPages, SinePcm and NoisePcm work in memory and need no tool.
 */
#include "support/OggTools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace oggtest {

namespace {

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The last byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit an
// int. The caller makes sure that four bytes are there.
uint32_t Le32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A RIFF WAVE file as oggdec writes it: 16-bit PCM.
bool ParseWave(const std::string& bytes, Decoded* out) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= bytes.size()) {
    const std::string id = bytes.substr(at, 4);
    const uint32_t size = Le32(bytes, at + 4);
    const size_t body = at + 8;
    // A chunk size that reaches past the file is cut to the bytes present, so a shortened file
    // still gives the samples it has.
    const size_t available = std::min<size_t>(size, bytes.size() - body);
    // The data chunk counts only after a 16-bit format chunk; with another sample width the result
    // is false.
    if (id == "fmt " && available >= 16) {
      out->channels = Le16(bytes, body + 2);
      out->rate = static_cast<long>(Le32(bytes, body + 4));
      haveFormat = Le16(bytes, body + 14) == 16;
    } else if (id == "data" && haveFormat) {
      out->samples.resize(available / 2);
      if (!out->samples.empty()) std::memcpy(out->samples.data(), bytes.data() + body, out->samples.size() * 2);
      return true;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 6.
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace

std::string RunCommand(const std::string& commandLine, int* exitCode) {
  std::string output;
  // Standard error is joined in because some reports, such as that of sox's stat, are printed
  // there.
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    *exitCode = -1;
    return output;
  }
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  const int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return output;
}

OggInfo RunOggInfo(const std::string& oggPath) {
  OggInfo info;
  info.text = RunCommand("ogginfo " + Quote(oggPath), &info.exitCode);
  std::istringstream lines(info.text);
  std::string line;
  bool inComments = false;
  while (std::getline(lines, line)) {
    if (StartsWith(line, "WARNING") || StartsWith(line, "ERROR") || StartsWith(line, "Warning") ||
        StartsWith(line, "Error") || line.find("buggy") != std::string::npos) {
      info.problems.push_back(line);
    }
    // The comments run from their heading to the first line without a leading tab, which is then
    // parsed as usual.
    if (inComments && StartsWith(line, "\t")) {
      info.comments.push_back(line.substr(1));
      continue;
    }
    inComments = StartsWith(line, "User comments section follows");
    if (StartsWith(line, "Logical stream 1 ended")) info.ended = true;
    unsigned serial;
    // The stream number is matched but not stored, so one conversion means success; serial
    // 0000002a gives 42.
    if (std::sscanf(line.c_str(), "New logical stream (#%*d, serial: %x)", &serial) == 1) info.serial = serial;
    // A line that does not match leaves the field as it was; with several streams the last one's
    // values stay.
    std::sscanf(line.c_str(), "Channels: %d", &info.channels);
    std::sscanf(line.c_str(), "Rate: %ld", &info.rate);
    std::sscanf(line.c_str(), "Nominal bitrate: %lf", &info.nominalKbps);
  }
  return info;
}

Decoded DecodeWithOggdec(const std::string& oggPath) {
  Decoded decoded;
  decoded.wavPath = oggPath + ".wav";
  int exitCode = 0;
  decoded.log = RunCommand("oggdec -Q -b 16 -o " + Quote(decoded.wavPath) + " " + Quote(oggPath), &exitCode);
  // The parse is reached only after exit code 0, so a WAVE file left by an earlier run is not read
  // when the tool failed.
  decoded.ok = exitCode == 0 && ParseWave(ReadFile(decoded.wavPath), &decoded);
  return decoded;
}

Decoded DecodeWithMpg123(const std::string& mp3Path) {
  Decoded decoded;
  decoded.wavPath = mp3Path + ".wav";
  int exitCode = 0;
  decoded.log = RunCommand("mpg123 -q -e s16 -w " + Quote(decoded.wavPath) + " " + Quote(mp3Path), &exitCode);
  decoded.ok = exitCode == 0 && ParseWave(ReadFile(decoded.wavPath), &decoded);
  return decoded;
}

Decoded ReadWave(const std::string& wavPath) {
  Decoded decoded;
  decoded.wavPath = wavPath;
  decoded.ok = ParseWave(ReadFile(wavPath), &decoded);
  return decoded;
}

// Also returns 0 when the report has no frequency line.
double MeasureFrequencyWithSox(const std::string& wavPath) {
  int exitCode = 0;
  const std::string report = RunCommand("sox " + Quote(wavPath) + " -n remix 1 stat", &exitCode);
  if (exitCode != 0) return 0;
  std::istringstream lines(report);
  std::string line;
  double hz = 0;
  while (std::getline(lines, line)) std::sscanf(line.c_str(), "Rough frequency: %lf", &hz);
  return hz;
}

std::vector<Page> WalkPages(const std::string& bytes, size_t* wholeBytes) {
  constexpr size_t kHeaderSize = 27;
  std::vector<Page> pages;
  size_t at = 0;
  while (at + kHeaderSize <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
    // Byte 26 counts the segments, and the table after the header gives their lengths: two
    // segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
    const size_t segments = static_cast<uint8_t>(bytes[at + 26]);
    if (at + kHeaderSize + segments > bytes.size()) break;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(bytes[at + kHeaderSize + i]);
    const size_t size = kHeaderSize + segments + body;
    // A page cut short is not counted, so wholeBytes below the size of bytes shows that data is
    // left over.
    if (at + size > bytes.size()) break;
    Page page;
    page.offset = at;
    page.size = size;
    page.flags = static_cast<uint8_t>(bytes[at + 5]);
    page.granule = static_cast<int64_t>(Le32(bytes, at + 6) | static_cast<uint64_t>(Le32(bytes, at + 10)) << 32);
    page.serial = Le32(bytes, at + 14);
    page.sequence = Le32(bytes, at + 18);
    pages.push_back(page);
    at += size;
  }
  if (wholeBytes != nullptr) *wholeBytes = at;
  return pages;
}

std::string SinePcm(long rate, int channels, double seconds, double hz, double amplitude) {
  const long frames = std::lround(rate * seconds);
  std::string pcm;
  pcm.reserve(static_cast<size_t>(frames) * channels * 2);
  for (long i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2 * M_PI * hz * i / rate);
    // An amplitude of 1 peaks at 32767; anything larger would not fit 16 bits.
    const int16_t sample = static_cast<int16_t>(std::lround(value * 32767));
    for (int c = 0; c < channels; ++c) {
      pcm.push_back(static_cast<char>(sample & 0xFF));
      pcm.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
  }
  return pcm;
}

std::string NoisePcm(long rate, int channels, double seconds) {
  const long samples = std::lround(rate * seconds) * channels;
  std::string pcm;
  pcm.reserve(static_cast<size_t>(samples) * 2);
  uint32_t state = 12345;
  for (long i = 0; i < samples; ++i) {
    state = state * 1664525u + 1013904223u;
    // The upper half is used because the low bits of such a generator repeat quickly; halving
    // keeps the samples within -16384 to 16383.
    const int16_t sample = static_cast<int16_t>(state >> 16) / 2;
    pcm.push_back(static_cast<char>(sample & 0xFF));
    pcm.push_back(static_cast<char>((sample >> 8) & 0xFF));
  }
  return pcm;
}

}  // namespace oggtest
