// SDL2, for the sound card (and the screen and input). One table for all of
// SDL: its parts share the library and its initialisation, so every part of
// the layer that calls SDL adds the functions it calls to this list.
#pragma once

#include "hostlib/HostLibrary.h"

#include <SDL.h>

static_assert(SDL_MAJOR_VERSION == 2, "the table names libSDL2-2.0.so.0");

#define VOCEL_SDL_FUNCTIONS(X)   \
  X(SDL_GetError)                \
  X(SDL_GetTicks)                \
  X(SDL_Delay)                   \
  X(SDL_WasInit)                 \
  X(SDL_InitSubSystem)           \
  X(SDL_OpenAudioDevice)         \
  X(SDL_CloseAudioDevice)        \
  X(SDL_PauseAudioDevice)        \
  X(SDL_GetAudioDeviceStatus)    \
  X(SDL_QueueAudio)              \
  X(SDL_DequeueAudio)            \
  X(SDL_GetQueuedAudioSize)      \
  X(SDL_ClearQueuedAudio)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(SdlFunctions, "libSDL2-2.0.so.0", VOCEL_SDL_FUNCTIONS);
const SdlFunctions* Sdl(std::string* failure);

}  // namespace hostlib
}  // namespace platform
