// Sound card back ends of the wave devices.

#include "mmsystem/SdlAudio.h"

#include <mutex>

#if __has_include(<SDL.h>)
#include <SDL.h>
#define VOCEL_SDL_AUDIO 1
#endif

namespace platform {
namespace audio {

#ifdef VOCEL_SDL_AUDIO
namespace {

// About 20 ms at 48 kHz: short enough for prompt pause and reset.
const Uint16 kCardFrames = 1024;

std::mutex s_initMutex;

// The audio subsystem stays up once started: SDL counts its users, and
// other parts of the layer (the screen) share SDL.
bool StartSdlAudio(std::string* error) {
  std::lock_guard<std::mutex> lock(s_initMutex);
  if (SDL_WasInit(SDL_INIT_AUDIO) || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    return true;
  *error = std::string("SDL audio: ") + SDL_GetError();
  return false;
}

SDL_AudioDeviceID OpenDevice(const WAVEFORMATEX& format, bool capture, std::string* error) {
  if (!StartSdlAudio(error))
    return 0;
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(format.nSamplesPerSec);
  want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.nChannels);
  want.samples = kCardFrames;
  SDL_AudioSpec have = {};
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  if (device == 0)
    *error = std::string("SDL audio device: ") + SDL_GetError();
  return device;
}

}  // namespace

SdlOutput::~SdlOutput() {
  if (m_device)
    SDL_CloseAudioDevice(m_device);
}

bool SdlOutput::Open(const WAVEFORMATEX& format, std::string* error) {
  m_device = OpenDevice(format, false, error);
  if (m_device)
    SDL_PauseAudioDevice(m_device, 0);
  return m_device != 0;
}

bool SdlOutput::Write(const BYTE* pcm, DWORD bytes) {
  return SDL_QueueAudio(m_device, pcm, bytes) == 0;
}

DWORD SdlOutput::Backlog() {
  return SDL_GetQueuedAudioSize(m_device);
}

void SdlOutput::Pause(bool paused) {
  SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SdlOutput::Discard() {
  SDL_ClearQueuedAudio(m_device);
}

bool SdlOutput::Finish() {
  const Uint32 kDrainLimitMs = 2000;  // far more than the card is kept ahead
  Uint32 start = SDL_GetTicks();
  while (SDL_GetQueuedAudioSize(m_device) > 0 && SDL_GetTicks() - start < kDrainLimitMs &&
         SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PLAYING)
    SDL_Delay(5);
  return true;
}

SdlInput::~SdlInput() {
  if (m_device)
    SDL_CloseAudioDevice(m_device);
}

bool SdlInput::Open(const WAVEFORMATEX& format, std::string* error) {
  m_device = OpenDevice(format, true, error);
  return m_device != 0;
}

DWORD SdlInput::Read(BYTE* out, DWORD bytes) {
  return SDL_DequeueAudio(m_device, out, bytes);
}

void SdlInput::Start() {
  SDL_PauseAudioDevice(m_device, 0);
}

void SdlInput::Stop() {
  SDL_PauseAudioDevice(m_device, 1);
  SDL_ClearQueuedAudio(m_device);
}

#else  // built without SDL2: no sound card

SdlOutput::~SdlOutput() = default;
bool SdlOutput::Open(const WAVEFORMATEX&, std::string* error) {
  *error = "built without SDL2 audio";
  return false;
}
bool SdlOutput::Write(const BYTE*, DWORD) {
  return false;
}
DWORD SdlOutput::Backlog() {
  return 0;
}
void SdlOutput::Pause(bool) {}
void SdlOutput::Discard() {}
bool SdlOutput::Finish() {
  return true;
}

SdlInput::~SdlInput() = default;
bool SdlInput::Open(const WAVEFORMATEX&, std::string* error) {
  *error = "built without SDL2 audio";
  return false;
}
DWORD SdlInput::Read(BYTE*, DWORD) {
  return 0;
}
void SdlInput::Start() {}
void SdlInput::Stop() {}

#endif

}  // namespace audio
}  // namespace platform
