// The engine over the program's own player and recorder. Kept apart from the
// engine's code so that an engine built over other components (tests) does
// not link these.
#include "audio/engine/AudioEngine.h"

namespace {

const AudioEngineComponents kProgramComponents = {CreateWavePlayer, CreateRecorder};

}  // namespace

AudioEngine::AudioEngine() : m_components(kProgramComponents) {}

AudioEngine TheAudioEngine;
