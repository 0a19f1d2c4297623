// Sound card back ends of the wave devices.

#include "mmsystem/SdlAudio.h"

#include "hostlib/Sdl.h"

#include <vocel/audio.h>

#include <mutex>

namespace platform {
namespace audio {

namespace {

using hostlib::SdlFunctions;

// About 20 ms at 48 kHz: short enough for prompt pause and reset.
const Uint16 kCardFrames = 1024;

// SDL, with its audio subsystem started, or null with the reason in *error.
// The subsystem stays up once started: SDL counts its users, and other parts
// of the layer (the screen) share SDL.
const SdlFunctions* StartSdlAudio(std::string* error) {
  const SdlFunctions* sdl = hostlib::Sdl(error);
  if (!sdl)
    return nullptr;
  std::lock_guard<std::mutex> lock(hostlib::SdlSubsystemLock());
  if (sdl->SDL_WasInit(SDL_INIT_AUDIO) || sdl->SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    return sdl;
  *error = std::string("SDL audio: ") + sdl->SDL_GetError();
  return nullptr;
}

SDL_AudioDeviceID OpenDevice(const SdlFunctions* sdl, const WAVEFORMATEX& format, bool capture,
                             std::string* error) {
  SDL_AudioSpec want = {};
  want.freq = static_cast<int>(format.nSamplesPerSec);
  want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(format.nChannels);
  want.samples = kCardFrames;
  SDL_AudioSpec have = {};
  SDL_AudioDeviceID device = sdl->SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
  if (device == 0)
    *error = std::string("SDL audio device: ") + sdl->SDL_GetError();
  return device;
}

}  // namespace

SdlOutput::~SdlOutput() {
  if (m_device)
    m_sdl->SDL_CloseAudioDevice(m_device);
}

bool SdlOutput::Open(const WAVEFORMATEX& format, std::string* error) {
  m_sdl = StartSdlAudio(error);
  m_device = m_sdl ? OpenDevice(m_sdl, format, false, error) : 0;
  if (m_device)
    m_sdl->SDL_PauseAudioDevice(m_device, 0);
  return m_device != 0;
}

bool SdlOutput::Write(const BYTE* pcm, DWORD bytes) {
  return m_sdl->SDL_QueueAudio(m_device, pcm, bytes) == 0;
}

DWORD SdlOutput::Backlog() {
  return m_sdl->SDL_GetQueuedAudioSize(m_device);
}

void SdlOutput::Pause(bool paused) {
  m_sdl->SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SdlOutput::Discard() {
  m_sdl->SDL_ClearQueuedAudio(m_device);
}

bool SdlOutput::Finish() {
  const Uint32 kDrainLimitMs = 2000;  // far more than the card is kept ahead
  const SdlFunctions& sdl = *m_sdl;
  Uint32 start = sdl.SDL_GetTicks();
  while (sdl.SDL_GetQueuedAudioSize(m_device) > 0 && sdl.SDL_GetTicks() - start < kDrainLimitMs &&
         sdl.SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_PLAYING)
    sdl.SDL_Delay(5);
  return true;
}

SdlInput::~SdlInput() {
  if (m_device)
    m_sdl->SDL_CloseAudioDevice(m_device);
}

bool SdlInput::Open(const WAVEFORMATEX& format, std::string* error) {
  m_sdl = StartSdlAudio(error);
  m_device = m_sdl ? OpenDevice(m_sdl, format, true, error) : 0;
  return m_device != 0;
}

DWORD SdlInput::Read(BYTE* out, DWORD bytes) {
  return m_sdl->SDL_DequeueAudio(m_device, out, bytes);
}

void SdlInput::Start() {
  m_sdl->SDL_PauseAudioDevice(m_device, 0);
}

void SdlInput::Stop() {
  m_sdl->SDL_PauseAudioDevice(m_device, 1);
  m_sdl->SDL_ClearQueuedAudio(m_device);
}
}  // namespace audio
}  // namespace platform

namespace device {

// ------------------------------------------------------------ RestartSoundCard
void RestartSoundCard() {
  std::string failure;
  const platform::hostlib::SdlFunctions* sdl = platform::hostlib::Sdl(&failure);
  if (!sdl)
    return;
  std::lock_guard<std::mutex> lock(platform::hostlib::SdlSubsystemLock());
  if (sdl->SDL_WasInit(SDL_INIT_AUDIO))
    sdl->SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace device
