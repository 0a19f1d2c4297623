// SDL2, for the sound card (and the screen and input). One table for all of
// SDL: its parts share the library and its initialisation, so every part of
// the layer that calls SDL adds the functions it calls to this list.
#pragma once

#include "hostlib/HostLibrary.h"

#include <SDL.h>

#include <mutex>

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
  X(SDL_ClearQueuedAudio)        \
  X(SDL_QuitSubSystem)           \
  X(SDL_SetHint)                 \
  X(SDL_Quit)                    \
  X(SDL_TLSCleanup)              \
  X(SDL_GetCurrentVideoDriver)   \
  X(SDL_GetDesktopDisplayMode)   \
  X(SDL_CreateWindow)            \
  X(SDL_DestroyWindow)           \
  X(SDL_GetWindowSize)           \
  X(SDL_GetWindowDisplayMode)    \
  X(SDL_GetWindowSurface)        \
  X(SDL_UpdateWindowSurface)     \
  X(SDL_UpdateWindowSurfaceRects) \
  X(SDL_FillRect)                \
  X(SDL_LockSurface)             \
  X(SDL_UnlockSurface)           \
  X(SDL_PushEvent)               \
  X(SDL_StartTextInput)          \
  X(SDL_PollEvent)               \
  X(SDL_WaitEventTimeout)

namespace platform {
namespace hostlib {

VOCEL_HOSTLIB_TABLE(SdlFunctions, "libSDL2-2.0.so.0", VOCEL_SDL_FUNCTIONS);
const SdlFunctions* Sdl(std::string* failure);

// Held while a part of the layer starts or stops an SDL subsystem: SDL's
// own count of their users is not safe across threads.
std::mutex& SdlSubsystemLock();

}  // namespace hostlib
}  // namespace platform
