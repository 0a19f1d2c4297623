// PlaySoundW: WAVE resources, WAV files of the device and WAV images in
// memory, through the wave output.

#include "mmsystem/mmsystem_private.h"

#include "mmsystem/AudioSettings.h"
#include "mmsystem/PcmFormat.h"
#include "mmsystem/SoundPlayer.h"
#include "mmsystem/WavFile.h"

namespace {

// Sounds of the program are short; a larger file is refused rather than read.
const DWORD kMaxSoundBytes = 64u * 1024 * 1024;

bool ReadDeviceFile(LPCWSTR path, std::vector<BYTE>* bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD size = GetFileSize(file, nullptr);
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxSoundBytes;
  if (ok) {
    bytes->resize(size);
    DWORD got = 0;
    ok = ReadFile(file, bytes->data(), size, &got, nullptr) && got == size;
  }
  CloseHandle(file);
  return ok;
}

bool ReadResource(LPCWSTR name, HMODULE module, std::vector<BYTE>* bytes) {
  HRSRC found = FindResourceW(module, name, u"WAVE");
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!data)
    return false;
  bytes->assign(data, data + SizeofResource(module, found));
  return true;
}

// A WAV image in memory states its own length in the RIFF header.
bool ReadMemory(LPCWSTR image, std::vector<BYTE>* bytes) {
  const BYTE* data = reinterpret_cast<const BYTE*>(image);
  if (!data)
    return false;
  DWORD riffBytes = data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<DWORD>(data[7]) << 24);
  if (riffBytes > kMaxSoundBytes)
    return false;
  bytes->assign(data, data + 8 + riffBytes);
  return true;
}

}  // namespace

// ---- PlaySoundW ----
BOOL PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) {
  platform::audio::SoundPlayer& player = platform::audio::SoundPlayer::Instance();
  if (!sound) {
    player.Stop();
    return TRUE;
  }
  std::vector<BYTE> bytes;
  bool read = false;
  if ((flags & SND_RESOURCE) == SND_RESOURCE)
    read = ReadResource(sound, module, &bytes);
  else if (flags & SND_MEMORY)
    read = ReadMemory(sound, &bytes);
  else if (!(flags & SND_ALIAS))  // no system sounds here
    read = ReadDeviceFile(sound, &bytes);
  platform::audio::WavFile wav;
  std::string error;
  if (!read || !wav.Parse(bytes.data(), bytes.size(), "sound", &error)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  bool async = (flags & SND_ASYNC) != 0;
  bool loop = async && (flags & SND_LOOP);
  std::vector<BYTE> pcm = wav.Data();
  return player.Play(wav.Format(), std::move(pcm), async, loop, (flags & SND_NOSTOP) != 0) ? TRUE : FALSE;
}
